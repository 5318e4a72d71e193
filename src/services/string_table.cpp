// The string table: every message and line text of the system with its ID and
// German default, exactly as the system shows it. Ascending by ID.
#include "services/localisation.h"

namespace tarvik {

namespace {

constexpr StringEntry kStringTable[] = {
    {10068, "< Um das Fenster zu schliessen, drücken Sie bitte die 'ESC' Taste ! >"},
    {10098, "<Markieren Sie den Fehler und drücken Sie F1 für Hilfe>"},
    {10171, "<Fehlercodes 1000-1999: Doppelklick zum Bearbeiten möglich!>"},
    {10174, "Fehler beim Starten des Programms!"},
    {10187, "Für die Meldungen 1999 und 9999 gibt es keine Hilfe."},
    {10238, "<Dies ist nur möglich, solange die Maske nicht neu gespeichert wurde, ansonsten Starten Sie Tarvik bitte neu!>"},
};

}  // namespace

std::span<const StringEntry> StringTable() { return kStringTable; }

}  // namespace tarvik
