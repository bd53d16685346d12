// The piano window's two instrument lists: the 128 General MIDI instruments in their
// categories of eight, and the handlers that keep the category list, the instrument list
// and the note player's instrument in step. Apart from window1.cpp, which builds the
// window, so that the table and the rules that read it stand together.

#include "piano_window/window1.h"
#include "sound/note_player.h"
#include "widgets/listbox.h"

namespace {

// The 128 General MIDI instruments in program order, in this program's own wording.
const char* const kInstruments[128] = {
    // Pianos
    "Acoustic Grand Piano", "Bright Acoustic Piano", "Electric Grand Piano", "Honky-tonk Piano",
    "Rhodes Piano", "Chorused Piano", "Harpsichord", "Clavinet",
    // Chromatic Percussion
    "Celesta", "Glockenspiel", "Music Box", "Vibraphone", "Marimba", "Xylophone",
    "Tubular Bells", "Dulcimer",
    // Organ
    "Draw Organ", "Percussive Organ", "Rock Organ", "Church Organ", "Reed Organ", "Accordion",
    "Harmonica", "Tango Accordion",
    // Guitar
    "Acoustic Nylon Guitar", "Acoustic Steel Guitar", "Electric Jazz Guitar",
    "Electric Clean Guitar", "Electric Guitar Muted", "Overdriven Guitar", "Distortion Guitar",
    "Guitar Harmonics",
    // Bass
    "Wood Bass", "Electric Bass Fingered", "Electric Bass Picked", "Fretless Bass", "Slap Bass 1",
    "Slap Bass 2", "Synth Bass 1", "Synth Bass 2",
    // Strings
    "Violin", "Viola", "Cello", "Contrabass", "Tremolo Strings", "Pizzicato Strings",
    "Orchestral Harp", "Timpani",
    // Ensemble
    "Acoustic String Ensemble 1", "Acoustic String Ensemble 2", "Synth Strings 1",
    "Synth Strings 2", "Aah Choir", "Ooh Choir", "Synvox", "Orchestra Hit",
    // Brass
    "Trumpet", "Trombone", "Tuba", "Muted Trumpet", "French Horn", "Brass Section",
    "Synth Brass 1", "Synth Brass 2",
    // Reed
    "Soprano Sax", "Alto Sax", "Tenor Sax", "Baritone Sax", "Oboe", "English Horn", "Bassoon",
    "Clarinet",
    // Pipe
    "Piccolo", "Flute", "Recorder", "Pan Flute", "Bottle", "Shakuhachi", "Whistle", "Ocarina",
    // Synth Lead
    "Square Lead", "Saw Lead", "Calliope", "Chiffer", "Synth Lead 1", "Synth Lead 2",
    "Synth Lead 3", "Synth Lead 4",
    // Synth Pad
    "Synth Pad 1", "Synth Pad 2", "Synth Pad 3", "Synth Pad 4", "Synth Pad 5", "Synth Pad 6",
    "Synth Pad 7", "Synth Pad 8",
    // Synth Effects
    "Ice Rain", "Soundtracks", "Crystal", "Atmosphere", "Bright", "Goblin", "Echoes", "Space",
    // Ethnic
    "Sitar", "Banjo", "Shamisen", "Koto", "Kalimba", "Bagpipe", "Fiddle", "Shanai",
    // Percussive
    "Tinkle Bell", "Agogo", "Steel Drums", "Woodblock", "Taiko Drum", "Melodic Tom", "Synth Tom",
    "Reverse Cymbal",
    // Sound Effects
    "Guitar Fret Noise", "Breath", "Seashore", "Bird Tweet", "Telephone Ring", "Helicopter",
    "Applause", "Gunshot Table",
};

}  // namespace

void Window1::listbox2_Open() {
  for (int program = 1; program <= 128; ++program) {
    listbox2->AddRow(QString::fromUtf8(kInstruments[program - 1]));
    // Hidden: the program number rides along with its row.
    listbox2->setCell(listbox2->LastIndex(), 1, QString::number(program));
  }
  listbox2->setListIndex(0);
}

void Window1::listbox2_Change() {
  // The category list's Change runs inside this assignment; the guard keeps it from
  // moving the instrument to the first of the category.
  clickFromListBox2 = true;
  listbox1->setListIndex(static_cast<int>(listbox2->ListIndex() / 8.0));
  clickFromListBox2 = false;
  NotePlayer1->setInstrument(listbox2->ListIndex() + 1);
}

void Window1::listbox1_Change() {
  if (clickFromListBox2) return;
  // The category's last row first, then its first: the list scrolls so that the whole
  // category comes into view, and the first instrument ends selected.
  listbox2->setListIndex(8 * listbox1->ListIndex() + 7);
  listbox2->setListIndex(8 * listbox1->ListIndex());
}
