/*
 * Checks where and how large a window opens, and which commands are enabled, ticked and carried
 * out. Window frames are saved as text of the form {{x, y}, {width, height}}; the functions fit
 * them to the screens and fall back when the text gives no usable rectangle. Commands read their
 * state from a FocusedRecords, whose records pair flags with callbacks, and a null pointer stands
 * for no records at all.
 */
#include <gtest/gtest.h>

#include "core/shell/commands.h"
#include "core/shell/window_frame.h"

namespace shell_commands_test {

TEST(DefaultWindowSize, TheSavedFrameIsRaisedAndCut) {
  const QSizeF screen(1920, 1200);
  struct Case {
    std::optional<QSizeF> screen;
    std::optional<QString> frame;
    QSizeF size;
  };
  // A usable size is kept between 940 by 420 and the screen. A frame that is absent, malformed, or
  // has a width that is zero, negative or not a number gives the whole screen, or 1600 by 1000
  // when there is no screen either.
  const Case cases[] = {
      {std::nullopt, std::nullopt, {1600, 1000}},
      {screen, std::nullopt, screen},
      {screen, "{{10, 20}, {1200, 800}}", {1200, 800}},
      {screen, "{{0, 0}, {100, 100}}", {940, 420}},
      {screen, "{{0, 0}, {5000, 5000}}", screen},
      {screen, "{{0, 0}, {0, 800}}", screen},
      {screen, "{{0, 0}, {-5, 800}}", screen},
      {screen, "1200x800", screen},
      {screen, "{{0, 0}, {nan, 800}}", screen},
      {screen, "", screen},
  };
  for (const Case& c : cases) EXPECT_EQ(defaultWindowSize(c.screen, c.frame), c.size) << c.frame.value_or("none").toStdString();
  EXPECT_EQ(rectFromString(stringFromRect(QRectF(1.5, -2, 940, 420))), QRectF(1.5, -2, 940, 420));
}

TEST(DefaultWindowSize, ASavedFrameIsMovedOntoTheScreen) {
  const QRectF screen(0, 30, 1920, 1170);
  EXPECT_EQ(clampFrame({100, 200, 1200, 800}, screen), QRectF(100, 200, 1200, 800));
  EXPECT_EQ(clampFrame({-50, 0, 100, 100}, screen), QRectF(0, 30, 940, 420));
  // The frame would end at 2800 and 1600, so it moves back to 1920 - 1000 = 920 and 1200 - 500 =
  // 700. The size is settled before the position, since the position depends on it.
  EXPECT_EQ(clampFrame({1800, 1100, 1000, 500}, screen), QRectF(920, 700, 1000, 500));
  EXPECT_EQ(clampFrame({0, 0, 5000, 5000}, screen), screen);
}

// Two screens side by side, the primary on the right, each with a 30-point panel on top.
TEST(RestoredFrame, TheScreenHoldingTheCentreClampsItAndWinsOverTheMinimum) {
  // Each entry gives the whole screen first and then the area below its panel, into which frames
  // are fitted.
  const std::vector<ScreenArea> screens = {{{-1280, 0, 1280, 1024}, {-1280, 30, 1280, 994}},
                                           {{0, 0, 1920, 1200}, {0, 30, 1920, 1170}}};
  // {{-100, 100}, {2500, 700}} begins on the left screen, but its centre is at x = -100 + 1250 =
  // 1150, so the right one takes it, cuts it to 1920 and moves it to 0.
  const struct {
    std::optional<QString> saved;
    std::optional<QRectF> frame;
  } cases[] = {
      {std::nullopt, std::nullopt},
      {"{{0, 0}, {0, 0}}", std::nullopt},
      {"{{10, 10}, {-900, 500}}", std::nullopt},
      {"{{nan, 10}, {900, 500}}", std::nullopt},
      {"not a rectangle", std::nullopt},
      {"{{200, 300}, {500, 300}}", QRectF(200, 300, 940, 420)},           // raised at its origin
      {"{{1700, 1000}, {500, 300}}", QRectF(980, 780, 940, 420)},         // and moved back in
      {"{{-100, 100}, {2500, 700}}", QRectF(0, 100, 1920, 700)},          // wider: the screen's width
      {"{{-1000, 100}, {600, 500}}", QRectF(-1000, 100, 940, 500)},       // on the left screen
      {"{{5000, 5000}, {1000, 500}}", QRectF(920, 700, 1000, 500)},       // on no screen: the primary
      {"{{0, 0}, {1e9, 1e9}}", QRectF(0, 30, 1920, 1170)},
  };
  // The last argument is the index of the primary screen, used when no screen holds the centre.
  for (const auto& c : cases)
    EXPECT_EQ(restoredFrame(c.saved, screens, 1), c.frame) << c.saved.value_or("none").toStdString();
  // A screen smaller than the minimum gives its own size.
  const std::vector<ScreenArea> small = {{{0, 0, 800, 600}, {0, 0, 800, 600}}};
  // The minimum width of 940 gives way to the screen's 800, while the minimum height of 420 still
  // fits.
  EXPECT_EQ(restoredFrame(QString("{{0, 0}, {500, 300}}"), small, 0), QRectF(0, 0, 800, 420));
  // Without screens the saved frame comes back unchanged, not even raised to the minimum.
  EXPECT_EQ(restoredFrame(QString("{{3, 4}, {500, 300}}"), {}, 0), QRectF(3, 4, 500, 300));
}

TEST(CommandTable, RecordsDecideItemsAndASwitchOnlyToggles) {
  for (const CommandItem& item : commandTable()) {
    if (!item.id) continue;
    CommandState state = commandState(*item.id, nullptr);
    const bool always = *item.id == CommandId::newWelcomeWindow || *item.id == CommandId::openFolder ||
                        *item.id == CommandId::settings || *item.id == CommandId::closeTabOrWindow || *item.id == CommandId::about;
    EXPECT_EQ(state.enabled, always) << item.title.toStdString();
    EXPECT_FALSE(state.checked);
    // The command is performed with null for each item, so none may rely on records being there.
    // The answer is checked just for the commands that are always enabled: it must be false, which
    // leaves them to the caller.
    EXPECT_FALSE(performRecordCommand(*item.id, nullptr) && always) << item.title.toStdString();
  }
  EXPECT_EQ(commandState(CommandId::closeTabOrWindow, nullptr).title, "Close");

  int saves = 0, saveAlls = 0, closes = 0, locks = 0;
  FocusedRecords records;
  records.save = SaveDocumentAction{false, [&] { ++saves; }, true, [&] { ++saveAlls; }};
  records.tabs = TabActions{true, [&] { ++closes; }, false, {}, {}};
  records.preview = PreviewActions{};
  records.preview->canLock = true;
  records.preview->isLockedToActive = true;
  // The callback leaves isLockedToActive as it is, so the second lockPreview below must call it
  // again although the state looks the same.
  records.preview->toggleLock = [&] { ++locks; };
  EXPECT_EQ(commandState(CommandId::closeTabOrWindow, &records).title, "Close Tab");
  EXPECT_FALSE(commandState(CommandId::save, &records).enabled);
  EXPECT_TRUE(commandState(CommandId::saveAll, &records).enabled);
  EXPECT_TRUE(commandState(CommandId::lockPreview, &records).checked);
  EXPECT_FALSE(commandState(CommandId::nextTab, &records).enabled);
  EXPECT_FALSE(commandState(CommandId::exportPdf, &records).enabled);
  // A command whose flag is off still answers true but doesn't run its callback: save leaves its
  // counter at 0, and nextTab has an empty callback. Closing a tab differs, as the last check
  // shows: with its flag off it answers false.
  for (CommandId id : {CommandId::save, CommandId::saveAll, CommandId::closeTabOrWindow, CommandId::lockPreview,
                       CommandId::lockPreview, CommandId::nextTab})
    EXPECT_TRUE(performRecordCommand(id, &records));
  EXPECT_EQ(saves, 0);
  EXPECT_EQ(saveAlls, 1);
  EXPECT_EQ(closes, 1);
  EXPECT_EQ(locks, 2);  // two choices flip twice
  records.tabs->canCloseTab = false;
  EXPECT_FALSE(performRecordCommand(CommandId::closeTabOrWindow, &records));  // the shell closes the window
}

}  // namespace shell_commands_test
