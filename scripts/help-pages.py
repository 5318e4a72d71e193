#!/usr/bin/env python3
"""Writes the HTML help pages of the installation folder (share/Help): one page
per message code and language (Tarvik_1031 German, Tarvik_1033 English, each with
the message text in its language: the English one from share/lang/ENU.txt), named
by the help context of the code, the general page 562 and the contents page
Tarvik.html. Run from the repository root; the pages are committed."""

import html
import os
import re
import sys

# code -> (help context, [message texts], {lang: (title, meaning, causes, what to do)})
TOPICS = {
    1: (917, ["HKEY_CURRENT_USER\\SOFTWARE\\KestaSoft\\Path ungültig !"], {
        "de": ("Treiberverzeichnis unbekannt",
               "Das Verzeichnis der Gerätetreiber konnte nicht aus den Einstellungen der Suite gelesen werden.",
               ["Der Wert <code>DEVICE</code> im Abschnitt <code>[SOFTWARE\\KestaSoft]</code> der Datei "
                "<code>registry.ini</code> (<code>~/.config/KestaSoft/</code>) fehlt oder ist leer."],
               ["Die Suite neu installieren oder den Wert <code>DEVICE</code> auf das Treiberverzeichnis setzen.",
                "Danach die Generierung erneut starten: ohne Treiberverzeichnis kann kein Datenpunkt eines "
                "Feldgeräts bearbeitet werden."]),
        "en": ("Driver folder unknown",
               "The folder of the device drivers could not be read from the suite's settings.",
               ["The value <code>DEVICE</code> of section <code>[SOFTWARE\\KestaSoft]</code> in "
                "<code>registry.ini</code> (<code>~/.config/KestaSoft/</code>) is missing or empty."],
               ["Reinstall the suite or set <code>DEVICE</code> to the driver folder.",
                "Then run the generation again: without the driver folder no data point of a field device can be "
                "processed."]),
    }),
    2: (918, ["ungültiger Datenpunkt '%s' !", "OPC: Kein QRB7-Unternetzwerk definiert!"], {
        "de": ("Ungültiger Datenpunkt",
               "Die Angaben eines Datenpunkts konnten nicht aus dem Projekt gelesen werden, oder für den OPC-Export "
               "fehlt das CAN-Unternetzwerk.",
               ["Der Datenpunkt ist im Projekt beschädigt oder wurde während der Generierung gelöscht; die "
                "Datenpunkte danach werden nicht mehr erzeugt.",
                "Beim OPC-Export: kein Treiber vom Typ CAN_QRB7 im Projekt."],
               ["Den genannten Datenpunkt im Projekt prüfen und neu speichern.",
                "Für den OPC-Export einen Treiber CAN_QRB7 anlegen oder die Netzwerkeinstellung des Geräts ändern."]),
        "en": ("Invalid data point",
               "The description of a data point could not be read from the project, or the OPC export finds no CAN "
               "sub-network.",
               ["The data point is damaged in the project or was deleted during the run; the data points after it "
                "are not generated.",
                "OPC export: the project has no driver of type CAN_QRB7."],
               ["Check the named data point in the project and save it again.",
                "For the OPC export add a CAN_QRB7 driver or change the device's network setting."]),
    }),
    3: (919, ["Die DLL '%s' konnte nicht geladen werden !"], {
        "de": ("Treiber nicht ladbar",
               "Der Gerätetreiber, den ein Datenpunkt nennt, konnte nicht geladen werden.",
               ["Die Treiberdatei fehlt im Treiberverzeichnis der Suite.",
                "Die Datei ist kein Treiber für dieses System (falsche Architektur, fehlende Bibliotheken)."],
               ["Den Treiber installieren oder den Treibernamen des Geräts im Projekt korrigieren.",
                "Die Meldung erscheint für jeden Datenpunkt des Treibers; diese Datenpunkte fehlen im Image."]),
        "en": ("Driver cannot be loaded",
               "The device driver that a data point names could not be loaded.",
               ["The driver file is missing from the suite's driver folder.",
                "The file is no driver for this system (wrong architecture, missing libraries)."],
               ["Install the driver or correct the device's driver name in the project.",
                "The message appears for every data point of the driver; those data points are left out."]),
    }),
    4: (920, ["Die Funktion %s ist in der DLL %s unbekannt !"], {
        "de": ("Treiberfunktion fehlt (Datenpunktinfo)",
               "Der Treiber bietet weder <code>Device_DataPointInfo</code> noch <code>Device_DataPointInfoEx</code>.",
               ["Veralteter oder falscher Treiber."],
               ["Einen zur Suite passenden Treiber installieren."]),
        "en": ("Driver function missing (data point info)",
               "The driver offers neither <code>Device_DataPointInfo</code> nor <code>Device_DataPointInfoEx</code>.",
               ["An outdated or wrong driver."], ["Install a driver that fits the suite."]),
    }),
    5: (921, ["Die Funktion %s ist in der DLL %s unbekannt !"], {
        "de": ("Treiberfunktion fehlt (Konvertierungs-IDs)",
               "Der Treiber bietet die Funktion <code>Device_GetConvertFunctionIDs</code> nicht.",
               ["Veralteter oder falscher Treiber."], ["Einen zur Suite passenden Treiber installieren."]),
        "en": ("Driver function missing (conversion IDs)",
               "The driver lacks the function <code>Device_GetConvertFunctionIDs</code>.",
               ["An outdated or wrong driver."], ["Install a driver that fits the suite."]),
    }),
    6: (922, ["Die Funktion %s ist in der DLL %s unbekannt !"], {
        "de": ("Treiberfunktion fehlt (Konvertierung)",
               "Der Treiber bietet die Funktion <code>Device_GetConvertFunctions</code> nicht.",
               ["Veralteter oder falscher Treiber."], ["Einen zur Suite passenden Treiber installieren."]),
        "en": ("Driver function missing (conversion)",
               "The driver lacks the function <code>Device_GetConvertFunctions</code>.",
               ["An outdated or wrong driver."], ["Install a driver that fits the suite."]),
    }),
    7: (923, ["Datenpunkt %s kann nicht bearbeitet werden (PDInfo)!"], {
        "de": ("Treiber lehnt Datenpunkt ab",
               "Der Treiber konnte den Datenpunkt nicht beschreiben; der Datenpunkt fehlt im Image.",
               ["Adresse, Datentyp oder Zugriffsart des Datenpunkts passen nicht zum Gerät."],
               ["Die Adresse und den Typ des Datenpunkts im Projekt prüfen."]),
        "en": ("Driver refuses the data point",
               "The driver could not describe the data point; it is left out of the image.",
               ["The data point's address, data type or access does not fit the device."],
               ["Check the data point's address and type in the project."]),
    }),
    8: (924, ["Datenpunkt %s kann nicht bearbeitet werden (Convert)!"], {
        "de": ("Keine Konvertierung für Datenpunkt",
               "Der Treiber nannte keine Konvertierungsfunktionen für den Datenpunkt; er fehlt im Image.",
               ["Der Datentyp des Datenpunkts wird vom Treiber nicht umgerechnet."],
               ["Einen vom Treiber unterstützten Datentyp wählen."]),
        "en": ("No conversion for the data point",
               "The driver named no conversion functions for the data point; it is left out of the image.",
               ["The driver does not convert the data point's data type."],
               ["Choose a data type that the driver supports."]),
    }),
    10: (927, ["Die Bitmap Datei %s enthält kein Bild !", "Ungültige Alarmdefinition!"], {
        "de": ("Bild oder Alarmdefinition ungültig",
               "Eine Bilddatei enthält kein verwendbares Bild, oder die Alarmdefinition enthält ungültige Zeilen.",
               ["Das Bildformat wird nicht unterstützt (z.&nbsp;B. PNG) oder der BMP-Kopf ist unlesbar; das Bild "
                "fehlt im Image.",
                "In <code>Alarm.adf</code> passt mindestens eine Zeile (auch eine leere) zu keinem Format; diese "
                "Zeilen werden übergangen."],
               ["Das Bild als BMP, GIF oder JPEG speichern.", "Die Alarmdefinition im Alarmeditor neu speichern."]),
        "en": ("Image or alarm definition invalid",
               "An image file holds no usable image, or the alarm definition has invalid lines.",
               ["The image format is not supported (PNG, for instance) or the BMP header cannot be read; the image "
                "is left out.",
                "A line of <code>Alarm.adf</code> (an empty one too) matches no format; such lines are skipped."],
               ["Save the image as BMP, GIF or JPEG.", "Save the alarm definition again in the alarm editor."]),
    }),
    11: (928, ["Das Bitmap %s ist größer als 64KB !"], {
        "de": ("Bild größer als 64 KB",
               "Das Bild ist größer als 64 KB und das Gerät hat keine Farbtiefe, die große Bilder erlaubt.",
               ["Sehr großes Bild auf einem Gerät ohne Grafikanzeige oder mit unbekannter Farbtiefe."],
               ["Das Bild verkleinern oder die Hardwarebeschreibung des Geräts prüfen."]),
        "en": ("Image larger than 64 KB",
               "The image exceeds 64 KB and the device has no colour depth that allows large images.",
               ["A very large image on a device without a graphic display or with an unknown colour depth."],
               ["Make the image smaller or check the device's hardware description."]),
    }),
    13: (931, ["Die Font Datei %s kann nicht geladen werden !"], {
        "de": ("Schriftdatei nicht ladbar",
               "Die Schriftdatei fehlt, ist unlesbar, hat nicht die Version 3.00 oder ist keine Rasterschrift.",
               ["Datei gelöscht oder verschoben; Vektorschrift; Zeichen zu groß für das Format."],
               ["Die Schrift neu erzeugen oder eine Rasterschrift der Version 3.00 verwenden."]),
        "en": ("Font file cannot be loaded",
               "The font file is missing, unreadable, not of version 3.00, or not a raster font.",
               ["File deleted or moved; a vector font; glyphs too large for the format."],
               ["Create the font again or use a raster font of version 3.00."]),
    }),
    14: (932, ["Der Font %s ist größer als 64KB !", "Der Font '%s' konnte nicht in die Datenbank eingefügt werden!"], {
        "de": ("Schrift zu groß oder nicht eintragbar",
               "Die Schrift ist größer als 64 KB (sie wird trotzdem übernommen), oder eine Geräteschrift konnte nicht "
               "in die Schrifttabelle des Projekts eingetragen werden.",
               ["Sehr viele oder sehr große Zeichen.", "Die Projektdatenbank ist schreibgeschützt oder beschädigt."],
               ["Zeichenumfang oder Größe der Schrift verringern.", "Die Projektdatenbank prüfen."]),
        "en": ("Font too large or cannot be entered",
               "The font exceeds 64 KB (it is included all the same), or a device font could not be entered in the "
               "project's font table.",
               ["Very many or very large glyphs.", "The project database is read-only or damaged."],
               ["Reduce the font's character range or size.", "Check the project database."]),
    }),
    15: (934, ["Der ID Eintrag '%d' ist in der default Sprache mehrfach vorhanden !"], {
        "de": ("Text-ID mehrfach",
               "Eine Text-ID kommt in der Standardsprache mehrmals vor.",
               ["Doppelte Einträge in der Texttabelle."], ["Die doppelten Texte im Texteditor bereinigen."]),
        "en": ("Text ID repeated",
               "A text ID occurs more than once in the default language.",
               ["Repeated entries in the text table."], ["Remove the repeated texts in the text editor."]),
    }),
    18: (937, ["Der Text mit der Text ID '%s' wurde nicht gefunden !"], {
        "de": ("Text nicht gefunden", "Zu einer Text-ID der Sprachtabelle gibt es keinen Text.",
               ["Die Texttabelle ist unvollständig."], ["Den Text im Texteditor ergänzen."]),
        "en": ("Text not found", "A text ID of the language table has no text.",
               ["The text table is incomplete."], ["Add the text in the text editor."]),
    }),
    19: (938, ["Der Text '%s' wurde einer reservierten ID zugewiesen !"], {
        "de": ("Reservierte Text-ID", "Ein Text hat die reservierte ID 0 und wird nicht übernommen.",
               ["Fehlerhafter Eintrag in der Texttabelle."], ["Dem Text eine gültige ID geben."]),
        "en": ("Reserved text ID", "A text has the reserved ID 0 and is left out.",
               ["A faulty entry of the text table."], ["Give the text a valid ID."]),
    }),
    20: (939, ["Die ID '%d' wurde schon an den Text '%s' vergeben !"], {
        "de": ("Text-ID schon vergeben", "Zwei Texte haben dieselbe ID; der spätere gilt.",
               ["Doppelte ID in der Texttabelle."], ["Einem der Texte eine eigene ID geben."]),
        "en": ("Text ID already taken", "Two texts have the same ID; the later one holds.",
               ["A repeated ID in the text table."], ["Give one of the texts an ID of its own."]),
    }),
    21: (941, ["Die Default Maske '!DEFAULT_DESKTOP' fehlt !"], {
        "de": ("Standardmaske fehlt", "Das Projekt hat keine Maske <code>!DEFAULT_DESKTOP</code>.",
               ["Die Maske wurde gelöscht oder umbenannt."],
               ["Die Maske <code>!DEFAULT_DESKTOP</code> im Maskeneditor anlegen."]),
        "en": ("Default mask missing", "The project has no mask <code>!DEFAULT_DESKTOP</code>.",
               ["The mask was deleted or renamed."], ["Create the mask <code>!DEFAULT_DESKTOP</code> in the mask editor."]),
    }),
    22: (942, ["Es wurde ein unbekanntes Element in der !DEFAULT_COMPONENTS definiert ! Generierung abgebrochen!"], {
        "de": ("Unbekanntes Standardelement",
               "Die Maske <code>!DEFAULT_COMPONENTS</code> enthält ein Element, das dort nicht erlaubt ist.",
               ["Ein Element eines nicht unterstützten Typs in den Standardkomponenten."],
               ["Das Element aus <code>!DEFAULT_COMPONENTS</code> entfernen."]),
        "en": ("Unknown default element",
               "The mask <code>!DEFAULT_COMPONENTS</code> holds an element that is not allowed there.",
               ["An element of an unsupported type among the default components."],
               ["Remove the element from <code>!DEFAULT_COMPONENTS</code>."]),
    }),
    26: (947, ["Die EEprom Adresse 0x%s für ein Eingabeelement in der Maske",
               "'%s' wurde schon einmal für den Datenpunkt ID:'%s' vergeben !"], {
        "de": ("EEPROM-Adresse doppelt (Eingabe)",
               "Ein Eingabeelement verwendet eine EEPROM-Adresse, die schon ein anderer Datenpunkt belegt.",
               ["Zwei Eingabeelemente mit verschiedenen Datenpunkten auf derselben Adresse."],
               ["Einem der Elemente eine freie EEPROM-Adresse geben."]),
        "en": ("EEPROM address used twice (input)",
               "An input field uses an EEPROM address that another data point holds already.",
               ["Two input fields of different data points on the same address."],
               ["Give one of the elements a free EEPROM address."]),
    }),
    27: (948, ["Die EEprom Adresse 0x%s für ein Tasterelement in der Maske",
               "'%s' wurde schon einmal für den Datenpunkt '%s' vergeben !"], {
        "de": ("EEPROM-Adresse doppelt (Taster)",
               "Ein Tasterelement verwendet eine EEPROM-Adresse, die schon vergeben ist.",
               ["Die Adresse wird schon von einem anderen Element benutzt."],
               ["Dem Taster eine freie EEPROM-Adresse geben."]),
        "en": ("EEPROM address used twice (soft key)",
               "A soft key uses an EEPROM address that is taken already.",
               ["Another element uses the address."], ["Give the soft key a free EEPROM address."]),
    }),
    28: (949, ["Es wurde versucht, einen Label typ als StaticLabel zu verwenden!"], {
        "de": ("Falscher Anzeigetyp", "Ein Anzeigefeld hat einen Typ, der als statischer Text gedacht ist.",
               ["Inkonsistentes Element im Projekt."], ["Das Element im Maskeneditor neu anlegen."]),
        "en": ("Wrong display kind", "A display field has a kind that is meant for a static text.",
               ["An inconsistent element in the project."], ["Create the element again in the mask editor."]),
    }),
    29: (950, ["Konnte Datei %s nicht erzeugen"], {
        "de": ("Datei nicht erzeugt",
               "Die Ressourcendatei oder die Downloadliste konnte nicht geschrieben werden; die vorige Datei bleibt "
               "unverändert.",
               ["Kein Schreibrecht im Ressourcenverzeichnis, Datenträger voll, Pfad ungültig."],
               ["Schreibrecht und freien Platz prüfen und die Generierung wiederholen."]),
        "en": ("File not written",
               "The resource file or the download list could not be written; the previous file is left as it was.",
               ["No write permission in the resource folder, disk full, invalid path."],
               ["Check permissions and free space and run the generation again."]),
    }),
    30: (951, ["Die logische ID von %s %lu ist unbestimmt!", "'%s' - unbekannte Schriftart!",
               "Bilddateiname '%s' ist zu lang. Maximale Länge: %d einschließen die Dateiendung.",
               "Ausgewählte FW Version unterstütz keine externe Bilder"], {
        "de": ("Unbestimmte ID, unbekannte Schrift oder externes Bild",
               "Ein Objekt hat die logische ID 0xFFFF, eine Geräteschrift ist unbekannt, oder ein externes Bild "
               "passt nicht zum Gerät.",
               ["Logische ID nicht gesetzt.", "Die Schrift der Sprachzuordnung gibt es im Projekt nicht.",
                "Der Bilddateiname hat 64 Zeichen oder mehr (er wird gekürzt).",
                "Die Firmware des Geräts ist älter als 2.10 und kennt keine externen Bilder."],
               ["Die logische ID vergeben.", "Die Schrift anlegen oder die Zuordnung ändern.",
                "Die Bilddatei kürzer benennen.", "Die Firmware-Version prüfen oder das Bild einbetten."]),
        "en": ("Undetermined ID, unknown font or external image",
               "An object has the logical ID 0xFFFF, a device font is unknown, or an external image does not fit the "
               "device.",
               ["The logical ID is not set.", "The font of the language mapping does not exist in the project.",
                "The image file name has 64 characters or more (it is cut).",
                "The device's firmware is older than 2.10 and knows no external images."],
               ["Assign the logical ID.", "Create the font or change the mapping.",
                "Give the image file a shorter name.", "Check the firmware version or embed the image."]),
    }),
    31: (964, ["Die logische ID %u von %s %lu ist mehrmals vergeben!"], {
        "de": ("Logische ID mehrfach",
               "Zwei Objekte derselben Art haben dieselbe logische ID; das spätere wird übergangen.",
               ["Doppelt vergebene logische ID."], ["Eine eindeutige logische ID vergeben."]),
        "en": ("Logical ID used twice",
               "Two objects of the same kind have the same logical ID; the later one is skipped.",
               ["A logical ID assigned twice."], ["Assign a unique logical ID."]),
    }),
    33: (963, ["'%s' - unbekannte Rezeptdefinition!", "'%s' - unbekannte Datenloggerdefinition!"], {
        "de": ("Rezept- oder Datenloggerdatei unlesbar", "Die Definitionsdatei konnte nicht geöffnet werden.",
               ["Datei gesperrt, gelöscht oder ohne Leserecht."], ["Die Datei im Rezept- bzw. Datenloggereditor neu speichern."]),
        "en": ("Recipe or data-logger file unreadable", "The definition file could not be opened.",
               ["The file is locked, deleted or not readable."], ["Save the file again in the recipe or data-logger editor."]),
    }),
    34: (955, ["Rezeptdefinition '%s': Datenpunkt - ID %ld - unbekannt!",
               "Datenloggerdefinition '%s': Datenpunkt - ID %ld - unbekannt!"], {
        "de": ("Unbekannter Datenpunkt in Definition",
               "Eine Rezept- oder Datenloggerdefinition nennt einen Datenpunkt, den das Projekt nicht (mehr) hat.",
               ["Der Datenpunkt wurde gelöscht oder nicht erzeugt."], ["Die Definition anpassen."]),
        "en": ("Unknown data point in a definition",
               "A recipe or data-logger definition names a data point that the project does not have (any more).",
               ["The data point was deleted or not generated."], ["Adapt the definition."]),
    }),
    35: (956, ["Keypad Layout '%s' nicht gefunden!"], {
        "de": ("Tastaturbild fehlt", "Ein Bild, das eine Tastaturbeschreibung nennt, gibt es nicht.",
               ["Die Bilddatei fehlt im Verzeichnis der Tastaturbeschreibung."], ["Die Bilddatei ergänzen."]),
        "en": ("Keypad image missing", "An image named by a keypad layout file does not exist.",
               ["The image is missing from the layout file's folder."], ["Add the image file."]),
    }),
    36: (957, ["Die Runtimeversion unterstützt keine TrueType Font (%s)!",
               "Das Gerät unterstützt keine TrueType Font (%s)!"], {
        "de": ("TrueType nicht unterstützt", "Das Gerät oder seine Runtime kann keine TrueType-Schriften; die Schrift fehlt im Image.",
               ["Gerät ohne Unicode-Unterstützung."], ["Eine Rasterschrift verwenden."]),
        "en": ("TrueType not supported", "The device or its runtime cannot use TrueType fonts; the font is left out.",
               ["A device without Unicode support."], ["Use a raster font."]),
    }),
    37: (958, ["Der Text ID Eintrag '%d' enthält Unicode-Zeichnen!"], {
        "de": ("Unicode-Zeichen im Text", "Ein Text enthält Zeichen, die die 8-Bit-Texttabelle nicht darstellen kann.",
               ["Das Gerät erzeugt keine Unicode-Texte."], ["Die Zeichen ersetzen oder Unicode-Texte einschalten."]),
        "en": ("Unicode characters in a text", "A text holds characters that the 8-bit text table cannot show.",
               ["The device does not use Unicode texts."], ["Replace the characters or switch Unicode texts on."]),
    }),
    38: (959, ["Der selbstdefinierte Datenpunkt '%s'('%s') wurde gelöscht!"], {
        "de": ("Selbstdefinierter Datenpunkt gelöscht",
               "Die Definition des selbstdefinierten Datenpunkts gibt es in <code>datpkt.set</code> nicht mehr.",
               ["Die Definition wurde entfernt."], ["Den Datenpunkt anpassen oder die Definition wiederherstellen."]),
        "en": ("Self-defined data point deleted",
               "The self-defined data point's definition is gone from <code>datpkt.set</code>.",
               ["The definition was removed."], ["Adapt the data point or restore the definition."]),
    }),
    39: (960, ["Der selbstdefinierte Datenpunkt '%s'('%s') wurde verändert!"], {
        "de": ("Selbstdefinierter Datenpunkt verändert",
               "Die Definition in <code>datpkt.set</code> weicht von der des Datenpunkts ab.",
               ["Die Definition wurde nachträglich geändert."], ["Den Datenpunkt neu zuordnen."]),
        "en": ("Self-defined data point changed",
               "The definition in <code>datpkt.set</code> differs from the data point's.",
               ["The definition was changed afterwards."], ["Assign the data point again."]),
    }),
    40: (961, ["Speicherüberschneidung! Datenpunkt: "], {
        "de": ("Speicherüberschneidung",
               "Ein selbstdefinierter Datenpunkt überschneidet sich mit einem anderen oder liegt außerhalb des Bereichs.",
               ["Zwei Definitionen belegen denselben Speicher."], ["Die Adressen der Definitionen trennen."]),
        "en": ("Memory overlap",
               "A self-defined data point overlaps another or lies outside the area.",
               ["Two definitions use the same memory."], ["Separate the definitions' addresses."]),
    }),
}

LABELS = {
    "de": {"lang": "de", "message": "Meldung", "meaning": "Bedeutung", "causes": "Ursachen", "todo": "Abhilfe",
           "general": "Allgemeine Hilfe", "back": "Zur allgemeinen Hilfe"},
    "en": {"lang": "en", "message": "Message", "meaning": "Meaning", "causes": "Causes", "todo": "What to do",
           "general": "General help", "back": "To the general help"},
}

STYLE = ("body{font-family:sans-serif;max-width:46em;margin:2em auto;padding:0 1em;color:#222}"
         "h1{font-size:1.4em;border-bottom:2px solid #2b7bd0;padding-bottom:.2em}"
         "code,.msg{font-family:monospace;background:#f2f4f6;padding:0 .2em}"
         ".msg{display:block;padding:.4em .6em;margin:.3em 0;border-left:3px solid #d23c32}")

GENERAL = {
    "de": ("Das Ausgabefenster", [
        ("Die Listen", "<p>Oben stehen die Fortschrittszeilen der Generierung. Darunter wählen die beiden Reiter "
         "zwischen den nummerierten Meldungen (<code>RGnnnn: Text</code>) und den Größen der erzeugten Abschnitte.</p>"),
        ("Hilfe zu einer Meldung", "<p>Meldung markieren und F1 drücken. Für die allgemeinen Codes 1999 und 9999 "
         "gibt es keine eigene Hilfe; der Text der Meldung nennt dann Maske, Datei oder Objekt.</p>"),
        ("Maskenfehler bearbeiten", "<p>Meldungen mit den Codes 1000 bis 1999, die eine Maske nennen, öffnen per "
         "Doppelklick den Maskeneditor am fehlerhaften Element, solange die Maske nicht neu gespeichert wurde.</p>"),
        ("Schließen", "<p>Nach einer Generierung ohne Meldung schließt sich das Fenster selbst, außer während der "
         "Generierung wurde eine Taste gedrückt. Sonst schließt Esc das Fenster. Das Fenster lässt sich mit der "
         "linken Maustaste verschieben.</p>"),
        ("Ohne Anzeige", "<p>Ohne grafische Anzeige oder mit <code>--console</code> erscheinen die Zeilen im "
         "Terminal, mit <code>--json</code> jede Meldung als JSON-Zeile. Rückgabewerte: 0 Image ohne Meldung, "
         "1 Einrichtung fehlgeschlagen, 2 Image mit Meldungen, 3 abgebrochen ohne Image.</p>"),
    ]),
    "en": ("The output window", [
        ("The lists", "<p>At the top are the progress lines of the run. Below, the two tabs switch between the "
         "numbered messages (<code>RGnnnn: text</code>) and the sizes of the sections generated.</p>"),
        ("Help on a message", "<p>Select the message and press F1. The general codes 1999 and 9999 have no help "
         "page of their own; their text names the mask, file or object concerned.</p>"),
        ("Editing mask faults", "<p>A double-click on a message with a code from 1000 to 1999 that names a mask "
         "opens the mask editor at the faulty element, as long as the mask has not been saved again.</p>"),
        ("Closing", "<p>After a run without messages the window closes by itself, unless a key was pressed during "
         "the run. Otherwise Esc closes it. Drag the window with the left mouse button.</p>"),
        ("Without a display", "<p>Without a display or with <code>--console</code> the lines appear on the terminal, "
         "with <code>--json</code> each message as one JSON line. Exit codes: 0 image without messages, 1 set-up "
         "failed, 2 image with messages, 3 stopped without an image.</p>"),
    ]),
}


def unescape(text):
    """A text in C escape notation as it reads: backslash, line feed, return, tab, quote."""
    out, i = [], 0
    while i < len(text):
        if text[i] == "\\" and i + 1 < len(text):
            out.append({"n": "\n", "r": "\r", "t": "\t"}.get(text[i + 1], text[i + 1]))
            i += 2
        else:
            out.append(text[i])
            i += 1
    return "".join(out)


def english_texts(root):
    """German message text -> English one: the string table's German default and the English
    catalog's text of the same ID (a text of neither stays as it is)."""
    german = {}
    with open(os.path.join(root, "src", "services", "string_table.cpp"), encoding="utf-8") as f:
        for m in re.finditer(r'^\s*\{(\d+), "((?:[^"\\]|\\.)*)"\},?\s*$', f.read(), re.M):
            german.setdefault(unescape(m.group(2)), int(m.group(1)))
    english = {}
    with open(os.path.join(root, "share", "lang", "ENU.txt"), encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if line and not line.startswith("#") and "\t" in line:
                number, text = line.split("\t", 1)
                english[int(number)] = unescape(text)
    return {text: english[i] for text, i in german.items() if i in english}


def page(lang, title, body):
    return (f"<!DOCTYPE html>\n<html lang=\"{LABELS[lang]['lang']}\">\n<head>\n<meta charset=\"utf-8\">\n"
            f"<title>{html.escape(title)}</title>\n<style>{STYLE}</style>\n</head>\n<body>\n{body}</body>\n</html>\n")


def topic_page(lang, code, texts, info):
    title, meaning, causes, todo = info
    lab = LABELS[lang]
    body = f"<h1>RG{code:04d}: {html.escape(title)}</h1>\n<h2>{lab['message']}</h2>\n"
    body += "".join(f"<span class=\"msg\">{html.escape(t)}</span>\n" for t in texts)
    body += f"<h2>{lab['meaning']}</h2>\n<p>{meaning}</p>\n"
    body += f"<h2>{lab['causes']}</h2>\n<ul>\n" + "".join(f"<li>{c}</li>\n" for c in causes) + "</ul>\n"
    body += f"<h2>{lab['todo']}</h2>\n<ul>\n" + "".join(f"<li>{t}</li>\n" for t in todo) + "</ul>\n"
    body += f"<p><a href=\"562.html\">{lab['back']}</a></p>\n"
    return page(lang, f"RG{code:04d}: {title}", body)


def general_page(lang):
    title, sections = GENERAL[lang]
    body = f"<h1>{html.escape(title)}</h1>\n"
    for heading, text in sections:
        body += f"<h2>{html.escape(heading)}</h2>\n{text}\n"
    body += f"<h2>{LABELS[lang]['message']}</h2>\n<ul>\n"
    for code, (context, _, info) in sorted(TOPICS.items()):
        body += f"<li><a href=\"{context}.html\">RG{code:04d}</a>: {html.escape(info[lang][0])}</li>\n"
    body += "</ul>\n"
    return page(lang, title, body)


def main():
    source = sys.argv[1] if len(sys.argv) > 1 else "."
    root = os.path.join(source, "share", "Help")
    # The English pages show the message as the English catalog gives it.
    english = english_texts(source)
    for lang, folder in (("de", "Tarvik_1031"), ("en", "Tarvik_1033")):
        os.makedirs(os.path.join(root, folder), exist_ok=True)
        for code, (context, texts, info) in TOPICS.items():
            shown = [english.get(t, t) for t in texts] if lang == "en" else texts
            with open(os.path.join(root, folder, f"{context}.html"), "w", encoding="utf-8") as f:
                f.write(topic_page(lang, code, shown, info[lang]))
        with open(os.path.join(root, folder, "562.html"), "w", encoding="utf-8") as f:
            f.write(general_page(lang))
    contents = ("<h1>Tarvik</h1>\n<ul>\n<li><a href=\"Tarvik_1031/562.html\">Deutsch</a></li>\n"
                "<li><a href=\"Tarvik_1033/562.html\">English</a></li>\n</ul>\n")
    with open(os.path.join(root, "Tarvik.html"), "w", encoding="utf-8") as f:
        f.write(page("en", "Tarvik", contents))


if __name__ == "__main__":
    main()
