// Our own message and line texts: those the system shows where the string table
// holds no text that fits. Each has an ID of its own above the string table's
// range, its German default here and its translation in every language catalog,
// and is taken through LocalString and LocalFormat like a string-table text.
// Ascending by ID; texts in C escape notation.
#include "services/localisation.h"

namespace tarvik {

namespace {

// clang-format off
constexpr StringEntry kOwnTexts[] = {
    {20001, "Zu viele Sprachen: %u Texttabellen, höchstens %u möglich! Die Sprachen ab Index %u fehlen im Image."},
    {20002, "Zu viele Text IDs: %u verschiedene IDs, höchstens %u möglich! Die Texte ab ID %u fehlen im Image."},
    {20003, "Menü '%s': Einträge tiefer als %u Ebenen werden übergangen!"},
    {20004, "Menü '%s': mehr als %u Einträge in einer Liste werden übergangen!"},
    {20005, "Generierte Alarmdefinitionen :"},
    {20006, "Alarm.adf: mehr als %u Alarmdefinitionen! Die Zeilen ab Eintrag %u fehlen im Image."},
    {20007, "Kalender '%s': %u Aktionen, höchstens %u möglich! Die Aktionen ab Nummer %u fehlen im Image."},
    {20008, "Kalender '%s': Aktion %u nennt die Schaltzeittabelle %u, möglich sind 0 bis %u! Die Aktion fehlt im Image."},
    {20009, "'%s': mehr als %u Datenpunkte! Die Datenpunkte ab Zeile %u fehlen im Image."},
    {20010, "... Palette %s ist zu kurz: %u Bytes, %u nötig! Die Palette bleibt schwarz."},
    {20011, "Zu viele Keypad Bilder: %u verschiedene Bilder, höchstens %u möglich! Die Bilder ab '%s' fehlen im Image."},
    {20012, "Maske '%s': kein Hintergrund, die Elemente der Maske werden nicht übersetzt!"},
    {20013, "Maske '%s', Hintergrund: Hintergrundart %u wird nicht unterstützt, die Maske wird nicht geschrieben!"},
    {20014, "Maske '%s': Element %u (Typ %u) kann nicht dargestellt werden und wird nicht geschrieben!"},
    {20015, "  ... Maske '%s', Element %d: Taste 0x%X gibt es am Gerät nicht, das Element wird aus der Maske entfernt"},
    {20016, "Maske '%s': der Maskenrecord wäre %u Byte groß, mehr als 65535 Byte; die Maske wird nicht geschrieben!"},
    {20017, "Meldungen"},
    {20018, "Größen"},
    {20019, "  ... Versucht: %s"},
    {20020, "'%s' (nicht vorhanden)"},
    {20021, "'%s' (%s)"},
    {20022, "kein Dateiname im Treiberordner: '%s'"},
    {20023, "'%s' ist kein Dateiname ohne Ordner: die Datei wird nicht gelesen!"},
    {20030, "Menü '%s': die Datei hält %s Byte, eine Menüdatei höchstens %u Byte! Das Menü fehlt im Image."},
};
// clang-format on

}  // namespace

std::span<const StringEntry> OwnTexts() {
    return kOwnTexts;
}

}  // namespace tarvik
