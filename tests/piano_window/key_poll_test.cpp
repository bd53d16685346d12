#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QTimer>

#include <sstream>
#include <string>
#include <vector>

#include "keyboard/keyboard.h"
#include "keyboard/p_key.h"
#include "window1_fixture.h"

namespace {

constexpr int kSpace = 49;

// One tick scenario: steps run in order against the fake keyboard, then the notes sent.
// Steps: "down <key>" / "up <key>" (a key character, or "space"), "tick [n]", "pedal"
// (a click on the sustain button), "volume <v>", "drag <v>" / "drop" (the slider's thumb
// dragged to v and held, then let go), "range <name>" (the strip's press), "mouse <action>
// <note>" (the on-screen piano's request, as its keys send it), "press <note>" / "leave
// <note>" (the mouse pressing the note's on-screen key, the pointer leaving it), "event"
// (the display server says a key changed), "activate" / "deactivate" (the window's poll
// starting, or stopping as it does when the window loses the keyboard).
struct Scenario {
  const char* name;
  std::vector<std::string> steps;
  std::vector<std::string> notes;
};

void PrintTo(const Scenario& scenario, std::ostream* os) { *os << scenario.name; }

class KeyPollTest : public Window1Test, public ::testing::WithParamInterface<Scenario> {
 protected:
  void SetUp() override {
    Window1Test::SetUp();
    window->Timer1->stop();  // ticks come from the test only
    doubles.notes.events.clear();
  }

  int code(const std::string& key) {
    return key == "space" ? kSpace : static_cast<int>(window->kcDict.value(QString::fromStdString(key)));
  }

  void run(const std::string& step) {
    std::istringstream in(step);
    std::string verb, arg, arg2;
    in >> verb >> arg >> arg2;
    if (verb == "down") doubles.keys.press(code(arg));
    else if (verb == "up") doubles.keys.release(code(arg));
    else if (verb == "tick") for (int n = arg.empty() ? 1 : std::stoi(arg); n > 0; --n) window->Timer1_Action();
    else if (verb == "event") doubles.keys.reportKeyEvent();
    else if (verb == "activate") window->Activate();
    else if (verb == "deactivate") window->Deactivate();
    else if (verb == "pedal") window->SustainPedal->click();
    else if (verb == "volume") window->volume->setValue(std::stoi(arg));
    else if (verb == "drag") {
      window->volume->setSliderDown(true);
      window->volume->setSliderPosition(std::stoi(arg));
    } else if (verb == "drop") window->volume->setSliderDown(false);
    else if (verb == "press") window->Keyboard1->PKey1(std::stoi(arg) - 20)->MouseDown(0, 0);
    else if (verb == "leave") window->Keyboard1->PKey1(std::stoi(arg) - 20)->MouseExit();
    else if (verb == "range") {
      window->keyRangeChoice = QString::fromStdString(arg);
      window->MapKeys();
    } else if (verb == "mouse") emit window->Keyboard1->ModifyNote(QString::fromStdString(arg), std::stoi(arg2));
    else FAIL() << "unknown step " << step;
  }
};

TEST_P(KeyPollTest, SendsExactlyTheseNotes) {
  for (const std::string& step : GetParam().steps) run(step);
  EXPECT_EQ(doubles.notes.events, GetParam().notes);
}

const Scenario kScenarios[] = {
    {"HeldKeyStartsAndEndsOnce", {"down q", "tick 50", "up q", "tick 50"}, {"note 47 127", "note 47 0"}},
    {"ChordStartsLowestFirst", {"down /", "down e", "down q", "tick"}, {"note 47 127", "note 50 127", "note 83 127"}},
    {"UnmappedKeyAndSpaceBarPlayNothing", {"down 2", "down space", "tick 3", "up 2", "up space", "tick"}, {}},
    {"VelocityIsTheSlidersAtTheStart",
     {"volume 64", "down q", "tick", "volume 1", "down w", "tick", "up q", "up w", "tick"},
     {"note 47 64", "note 48 1", "note 47 0", "note 48 0"}},
    {"VelocityChangesOnlyWhenTheSliderIsLetGo",
     {"drag 64", "down q", "tick", "drop", "down w", "tick"},
     {"note 47 127", "note 48 64"}},
    {"SpaceBarHoldsNotesUntilItIsReleased",
     {"down space", "tick", "down q", "tick", "up q", "tick 5", "up space", "tick 3"},
     {"note 47 127", "note 47 0"}},
    {"ButtonHoldsNotesUntilClickedOut",
     {"pedal", "down q", "tick", "up q", "tick", "pedal", "tick 2"},
     {"note 47 127", "note 47 0"}},
    {"ReleaseEndsEveryListedNoteInOrderDuplicatesToo",
     {"down space", "tick", "down w", "tick", "up w", "tick", "down q", "tick", "up q", "tick", "down w", "tick",
      "up w", "tick", "up space", "tick 2"},
     {"note 48 127", "note 47 127", "note 48 127", "note 48 0", "note 47 0", "note 48 0"}},
    {"ButtonOutWhileSpaceHeldReleasesNothing",
     {"activate", "pedal", "down space", "tick", "down q", "tick", "up q", "tick", "pedal", "tick 3", "up space", "tick"},
     {"note 47 127", "note 47 0"}},
    {"SpaceUpWhileButtonInReleasesNothing",
     {"pedal", "down space", "tick", "down q", "tick", "up q", "up space", "tick 3", "pedal", "tick"},
     {"note 47 127", "note 47 0"}},
    {"NoteStruckRightAfterReleaseIsNotCut",
     {"down space", "tick", "down q", "tick", "up q", "tick", "up space", "down q", "tick", "tick 5", "up q", "tick"},
     {"note 47 127", "note 47 0", "note 47 127", "note 47 0"}},
    // A note ends once, when the last thing holding it lets go: the pedal, its computer key,
    // the mouse on its on-screen key.
    {"SpaceUpUnderAHeldKeyLeavesTheNoteToTheKey",
     {"down space", "tick", "down q", "tick", "up space", "tick 3", "up q", "tick"},
     {"note 47 127", "note 47 0"}},
    {"ButtonOutUnderAHeldKeyLeavesTheNoteToTheKey",
     {"activate", "pedal", "down q", "tick", "pedal", "tick 3", "up q", "tick"},
     {"note 47 127", "note 47 0"}},
    // No tick comes while another program holds the keyboard: the button lifts the pedal
    // itself, and the way back ends nothing a second time.
    {"ButtonOutWithoutTheKeyboardEndsTheNotesAtOnce",
     {"pedal", "press 47", "leave 47", "pedal", "press 47", "leave 47", "activate", "tick"},
     {"note 47 127", "note 47 0", "note 47 127", "note 47 0"}},
    {"PedalUpUnderAKeyStruckAgainLeavesBothStrikesToTheKey",
     {"down space", "tick", "down q", "tick", "up q", "tick", "down q", "tick", "up space", "tick", "up q", "tick"},
     {"note 47 127", "note 47 127", "note 47 0"}},
    {"ChordAndPedalFoundUpInOneTickEndEachNoteOnce",
     {"down space", "down q", "down w", "tick", "up space", "up q", "up w", "tick 2"},
     {"note 47 127", "note 48 127", "note 47 0", "note 48 0"}},
    {"PedalUpUnderTheMouseLeavesTheNoteToThePointer",
     {"down space", "tick", "press 60", "up space", "tick", "leave 60"},
     {"note 60 127", "note 60 0"}},
    {"MouseLeavingTheNoteOfAHeldKeyLeavesItToTheKey",
     {"down q", "tick", "press 47", "leave 47", "up q", "tick"},
     {"note 47 127", "note 47 127", "note 47 0"}},
    {"KeyLetGoUnderTheMouseLeavesTheNoteToThePointer",
     {"press 47", "down q", "tick", "up q", "tick", "leave 47"},
     {"note 47 127", "note 47 127", "note 47 0"}},
    {"StopUnderThePedalOfANoteStartedBeforeItIsEndedByTheRelease",
     {"down q", "tick", "down space", "tick", "up q", "tick", "up space", "tick 2"},
     {"note 47 127", "note 47 0"}},
    {"RangeChangeStopsHeldKeysThenThePollStartsTheirNewNotes",
     {"down q", "down 2", "tick", "range Low", "tick", "up q", "up 2", "tick"},
     {"note 47 127", "note 47 0", "note 21 127", "note 22 127", "note 21 0", "note 22 0"}},
    {"RangeChangeToTheSameRangeRestartsTheHeldNote",
     {"down q", "tick", "range Mid", "tick 3", "up q", "tick"},
     {"note 47 127", "note 47 0", "note 47 127", "note 47 0"}},
    {"RangeChangeUnderThePedalLeavesTheNoteToTheRelease",
     {"down space", "tick", "down q", "tick", "range Low", "tick", "up q", "tick", "up space", "tick"},
     {"note 47 127", "note 21 127", "note 47 0", "note 21 0"}},
    {"MouseNoteUnderThePedalIsReleasedLikeAKeysNote",
     {"down space", "tick", "mouse play 60", "mouse stop 60", "up space", "tick"},
     {"note 60 127", "note 60 0"}},
    {"StopOfASilentNoteStillEndsIt", {"mouse stop 60"}, {"note 60 0"}},
    {"OtherActionsDoNothing", {"mouse Play 60", "mouse strike 60"}, {}},
    // A key event runs a tick at once, and only while the window is active.
    {"KeyEventWhileInactivePlaysNothing", {"down q", "event", "up q", "event"}, {}},
    {"KeyEventAfterDeactivationPlaysNothing", {"activate", "deactivate", "down q", "event"}, {}},
    {"PressAndReleaseWithinOnePeriodStartAndEndOnce",
     {"activate", "down q", "event", "up q", "event"},
     {"note 47 127", "note 47 0"}},
    {"ChordInOneEventStartsLowestFirst",
     {"activate", "down /", "down e", "down q", "event"},
     {"note 47 127", "note 50 127", "note 83 127"}},
    // The window losing the keyboard lets go of every key at once; their real release,
    // unseen, and the way back send nothing more.
    {"DeactivationEndsHeldNotesAtOnce",
     {"activate", "down q", "down e", "event", "deactivate"},
     {"note 47 127", "note 50 127", "note 47 0", "note 50 0"}},
    {"DeactivationEndsHeldNotesOnce",
     {"activate", "down q", "down e", "event", "deactivate", "up q", "up e", "activate", "event"},
     {"note 47 127", "note 50 127", "note 47 0", "note 50 0"}},
    {"DeactivationUnderThePedalButtonLeavesTheNotesToIt",
     {"pedal", "activate", "down q", "event", "deactivate", "up q", "activate", "event", "pedal", "tick"},
     {"note 47 127", "note 47 0"}},
    {"DeactivationLetsGoOfTheSpaceBarTooEndingEachNoteOnce",
     {"activate", "down space", "event", "down q", "event", "down w", "event", "up w", "event", "deactivate"},
     {"note 47 127", "note 48 127", "note 48 0", "note 47 0"}},
};

INSTANTIATE_TEST_SUITE_P(Ticks, KeyPollTest, ::testing::ValuesIn(kScenarios),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(KeyPollTest, OneSnapshotPerTickAndUnmappedKeysAreNeverAsked) {
  doubles.keys.queried.clear();
  window->Timer1_Action();
  window->Timer1_Action();

  EXPECT_EQ(doubles.keys.snapshots, 2);
  for (const QString& k : window->KeyArray) {
    const int c = static_cast<int>(window->kcDict.value(k));
    const bool asked = std::find(doubles.keys.queried.begin(), doubles.keys.queried.end(), c) !=
                       doubles.keys.queried.end();
    EXPECT_EQ(asked, window->kMap.contains(k)) << k.toStdString();
  }
}

TEST_F(KeyPollTest, OnScreenKeyFollowsTheKeyEvenWhenThePedalHoldsTheSound) {
  PKey* b2 = window->Keyboard1->PKey1(47 - 20);
  run("down space");
  run("down q");
  run("tick");
  EXPECT_TRUE(b2->isDown);
  run("up q");
  run("tick");
  EXPECT_FALSE(b2->isDown);
  EXPECT_EQ(window->sustainedNotes, QList<int>{47});
}

TEST_F(KeyPollTest, OnScreenKeyShowsTheNoteSoundingUntilTheLastHolderLetsGo) {
  PKey* b2 = window->Keyboard1->PKey1(47 - 20);
  run("down q");
  run("tick");
  run("press 47");
  run("leave 47");
  EXPECT_TRUE(b2->isDown) << "q still holds B2";
  run("up q");
  run("tick");
  EXPECT_FALSE(b2->isDown);
}

TEST_F(KeyPollTest, PedalButtonHoldsAtOnceBeforeAnyTick) {
  run("pedal");
  EXPECT_TRUE(window->sustained);
  run("pedal");
  EXPECT_FALSE(window->sustained);
}

TEST_F(KeyPollTest, TimerRunsTheTick) {
  doubles.keys.press(code("q"));
  window->Timer1->start();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !doubles.notes.events.empty(); }, 1000));
  EXPECT_EQ(doubles.notes.events, std::vector<std::string>{"note 47 127"});
}

}  // namespace
