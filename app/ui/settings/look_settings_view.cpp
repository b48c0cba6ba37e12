/*
 * Builds the Editor page and ties its controls to AppSettings. A control writes through a setter,
 * and the changed signal brings refresh(), which reloads every control and the theme sample with
 * signals blocked. Key sounds hang on the settings' own sound signals instead of the controls, so
 * a change made elsewhere is heard too while the page exists. The theme cards sit in a grid that
 * an event filter rearranges when its width allows another number of columns. The font list comes
 * from measuring the installed families once per run.
 */
#include "ui/settings/look_settings_view.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>
#include <cmath>

#include "core/editor/services/editor_theme.h"
#include "core/editor/services/named_colors.h"
#include "core/editor/services/typing_sound_player.h"
#include "core/settings/app_settings.h"
#include "core/settings/monospaced_family.h"
#include "render/editor/appearance.h"
#include "render/editor/editor_font.h"
#include "render/editor/qt_color.h"
#include "ui/settings/theme_card.h"

namespace {

// Used both as the grid's spacing and in the column count of layOutCards(); the two must agree, or
// the cards would not fit the width computed for them.
constexpr int kCardSpacing = 16;
// The value stored in the settings for the first font entry. It stays untranslated, so the choice
// still matches after a change of language; only the visible text goes through tr().
const QString kSystemMonospaced = QStringLiteral("System Monospaced");

// "BETA": orange semibold caption-2 text on a capsule of orange at 12 %.
class LookBetaBadge final : public QLabel {
public:
  LookBetaBadge() : QLabel(QStringLiteral("BETA")) {
    QFont small = font();
    small.setPointSizeF(small.pointSizeF() * 0.75);
    small.setWeight(QFont::DemiBold);
    setFont(small);
    // Leaves room around the text for the capsule, which is painted over the whole widget
    // rectangle.
    setContentsMargins(6, 2, 6, 2);
    // The class has no Q_OBJECT and so no translation context of its own; the text is looked up
    // under LookSettingsView.
    setText(LookSettingsView::tr("BETA"));
    QPalette ink = palette();
    ink.setColor(QPalette::WindowText, orange());
    setPalette(ink);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  }

protected:
  void paintEvent(QPaintEvent* event) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = orange();
    fill.setAlphaF(0.12f);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    const QRectF capsule(rect());
    // A radius of half the height makes the ends half circles: a badge 18 high gets a radius of 9.
    painter.drawRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
    // The base class opens its own painter on this widget, and only one may be active at a time.
    // Painting the capsule first keeps it behind the text.
    painter.end();
    QLabel::paintEvent(event);
  }

private:
  static QColor orange() { return toQColor(namedColor(NamedColor::orange), Appearance::isDark()); }
};

// Collects what isMonospacedFamily() judges by: the requested name, the family the font system
// resolved it to, and the widths of a narrow and two wide letters. In a fixed-pitch font those
// widths agree.
FamilyProbe probeFamily(const QString& family) {
  QFont font(family);
  font.setPointSizeF(12);
  const QFontMetricsF metrics(font);
  return {family, QFontInfo(font).family(), metrics.horizontalAdvance(QLatin1Char('i')),
          metrics.horizontalAdvance(QLatin1Char('m')), metrics.horizontalAdvance(QLatin1Char('W'))};
}

QHBoxLayout* labelledRow(QVBoxLayout* rows, const QString& title) {
  auto* row = new QHBoxLayout;
  row->setSpacing(12);
  row->addWidget(new QLabel(title));
  row->addStretch(1);
  rows->addLayout(row);
  return row;
}

}  // namespace

// The hidden check comes first, so hidden families are dropped without the cost of loading and
// measuring a font.
QStringList LookSettingsView::monospacedFamiliesOf(const QStringList& candidates) {
  QStringList kept;
  for (const QString& family : candidates)
    if (!isHiddenFamily(family) && isMonospacedFamily(probeFamily(family))) kept.append(family);
  sortFamilies(kept);
  return kept;
}

// The returned reference stays valid for the rest of the run, and later calls return the same
// list.
const QStringList& LookSettingsView::monospacedFontFamilies() {
  // Probing every family is slow; a family installed later shows after a restart.
  static const QStringList families = monospacedFamiliesOf(QFontDatabase::families());
  return families;
}

LookSettingsView::LookSettingsView(AppSettings& settings, QWidget* parent)
    : LookSettingsView(settings, [] { TypingSoundPlayer::shared().play(TypingSoundPlayer::Sound::key); }, parent) {}

LookSettingsView::LookSettingsView(AppSettings& settings, std::function<void()> playKey, QWidget* parent)
    : SettingsForm(parent), settings_(settings), playKey_(std::move(playKey)) {
  QVBoxLayout* rows = addSection(tr("Editor Typography"));
  font_ = new QComboBox;
  font_->addItem(tr("System Monospaced"), kSystemMonospaced);
  // The separator takes index 1, so picker positions do not match positions in the family list.
  // Code must go through the item data.
  font_->insertSeparator(1);
  for (const QString& family : monospacedFontFamilies()) font_->addItem(family, family);
  labelledRow(rows, tr("Font"))->addWidget(font_);
  QHBoxLayout* sizeRow = labelledRow(rows, tr("Size"));
  size_ = new QSlider(Qt::Horizontal);
  size_->setRange(9, 28);
  size_->setSingleStep(1);
  size_->setPageStep(1);
  size_->setMinimumWidth(180);
  sizeRow->addWidget(size_);
  sizeText_ = new QLabel;
  // A fixed width with right alignment keeps the slider from changing size as the number gains a
  // digit.
  sizeText_->setFixedWidth(45);
  sizeText_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  // Qt 6.4 sets no font features: the editor's fixed-pitch font keeps the digits from jumping.
  QFont digits = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  digits.setPointSizeF(sizeText_->font().pointSizeF());
  sizeText_->setFont(digits);
  QPalette secondary = sizeText_->palette();
  secondary.setColor(QPalette::WindowText, toQColor(namedColor(NamedColor::secondaryLabel), Appearance::isDark()));
  sizeText_->setPalette(secondary);
  sizeRow->addWidget(sizeText_);

  rows = addSection(tr("Theme"));
  cardGrid_ = new QWidget;
  auto* grid = new QGridLayout(cardGrid_);
  grid->setContentsMargins(0, 8, 0, 8);
  grid->setHorizontalSpacing(kCardSpacing);
  grid->setVerticalSpacing(kCardSpacing);
  for (const EditorTheme& theme : EditorTheme::builtInThemes()) {
    auto* card = new ThemeCard(theme);
    // The handler captures its own copy of the id, which stays valid after the loop variable is
    // gone.
    const QString id = theme.id;
    connect(card, &ThemeCard::clicked, this, [this, id] { settings_.setEditorThemeID(id); });
    cards_.append(card);
  }
  cardGrid_->installEventFilter(this);
  rows->addWidget(cardGrid_);
  // Places the cards once for the current width; later resizes reach the same method through the
  // filter.
  layOutCards();
  rows->addSpacing(4);
  auto* previewTitle = captionText(tr("Preview"));
  rows->addWidget(previewTitle);
  sample_ = new ThemeSampleView;
  rows->addWidget(sample_);

  rows = addSection(tr("General"));
  animatedCaret_ = new QCheckBox(tr("Animated caret"));
  roundedSelection_ = new QCheckBox(tr("Rounded selection"));
  lineNumbers_ = new QCheckBox(tr("Line numbers"));
  wordCount_ = new QCheckBox(tr("Show word count"));
  spellChecking_ = new QCheckBox(tr("Check spelling while typing"));
  vim_ = new QCheckBox(tr("Vim key bindings"));
  // The vim box is left out here because it shares a row with the badge.
  for (QCheckBox* toggle : {animatedCaret_, roundedSelection_, lineNumbers_, wordCount_, spellChecking_}) rows->addWidget(toggle);
  auto* vimRow = new QHBoxLayout;
  vimRow->setSpacing(6);
  vimRow->addWidget(vim_);
  vimRow->addWidget(new LookBetaBadge);
  vimRow->addStretch(1);
  rows->addLayout(vimRow);
  rows->addWidget(captionText(tr("Modal editing with the common vim commands. The current mode (Normal, Insert, Visual) "
                                 "shows in the editor's bottom bar.")));
  autoClose_ = new QComboBox;
  autoClose_->addItem(QStringLiteral("Close immediately (VS Code)"), int(BracketMatchingMode::immediate));
  autoClose_->addItem(QStringLiteral("Close after typing (Xcode)"), int(BracketMatchingMode::afterTyping));
  labelledRow(rows, tr("Auto-close"))->addWidget(autoClose_);

  rows = addSection(tr("Typing Sounds"), tr("Plays a key sound as you type — pick your machine."));
  sound_ = new QComboBox;
  for (TypingSoundPlayer::Theme theme : allTypingSoundThemes()) sound_->addItem(title(theme), int(theme));
  labelledRow(rows, tr("Sound"))->addWidget(sound_);
  volumeRow_ = new QWidget;
  auto* volumeLine = new QHBoxLayout(volumeRow_);
  volumeLine->setContentsMargins(0, 0, 0, 0);
  volumeLine->addWidget(new QLabel(tr("Volume")));
  volumeLine->addStretch(1);
  volume_ = new QSlider(Qt::Horizontal);
  volume_->setRange(0, volumeSteps);
  volume_->setMaximumWidth(220);
  volume_->setMinimumWidth(160);
  volumeLine->addWidget(volume_);
  rows->addWidget(volumeRow_);
  finishSections();

  connect(font_, &QComboBox::activated, this, [this](int index) { settings_.setEditorFontName(font_->itemData(index).toString()); });
  // valueChanged also fires for setValue() from code, so refresh() must block both sliders. The
  // pickers use activated, which reports only the user's choice.
  connect(size_, &QSlider::valueChanged, this, [this](int points) { settings_.setEditorFontSize(points); });
  // Connects a check box to one bool setter of AppSettings. The member pointer is captured by
  // value because the lambda outlives this call.
  const auto bind = [this](QCheckBox* toggle, void (AppSettings::*set)(bool)) {
    connect(toggle, &QCheckBox::toggled, this, [this, set](bool on) { (settings_.*set)(on); });
  };
  bind(animatedCaret_, &AppSettings::setAnimatedCaret);
  bind(roundedSelection_, &AppSettings::setRoundedSelection);
  bind(lineNumbers_, &AppSettings::setShowLineNumbers);
  bind(wordCount_, &AppSettings::setShowWordCount);
  bind(spellChecking_, &AppSettings::setSpellChecking);
  bind(vim_, &AppSettings::setVimMode);
  connect(autoClose_, &QComboBox::activated, this, [this](int index) {
    settings_.setBracketMatchingMode(BracketMatchingMode(autoClose_->itemData(index).toInt()));
  });
  connect(sound_, &QComboBox::activated, this, [this](int index) {
    settings_.setTypingSoundTheme(TypingSoundPlayer::Theme(sound_->itemData(index).toInt()));
  });
  // Steps map linearly to 0 through 1: step 250 stores 0.25. The cast keeps the division from
  // being done in integers.
  connect(volume_, &QSlider::valueChanged, this, [this](int step) { settings_.setTypingSoundVolume(double(step) / volumeSteps); });
  // By the time these run the record has handed the new theme and volume to the player.
  connect(&settings_, &AppSettings::typingSoundThemeChanged, this, [this] {
    // Choosing a sound plays a sample of it; switching sounds off plays nothing.
    if (settings_.typingSoundTheme() != TypingSoundPlayer::Theme::off && playKey_) playKey_();
  });
  connect(&settings_, &AppSettings::typingSoundVolumeChanged, this, [this] {
    if (playKey_) playKey_();
  });
  connect(&settings_, &AppSettings::changed, this, &LookSettingsView::refresh);
  refresh();
}

void LookSettingsView::refresh() {
  // These cover the pickers and sliders; the check boxes are blocked one at a time in the loop
  // below.
  const QSignalBlocker b1(font_), b2(size_), b3(autoClose_), b4(sound_), b5(volume_);
  // A family outside the list selects nothing; the editor still uses what the name resolves to.
  font_->setCurrentIndex(font_->findData(settings_.editorFontName()));
  const double points = settings_.editorFontSize();
  // The slider clamps to 9 through 28 and takes whole points, while the label shows the stored
  // size without its fraction. A stored 30 puts the slider at 28 and the label at 30 pt. With
  // signals blocked, the clamped value is not written back.
  size_->setValue(int(points));
  sizeText_->setText(tr("%1 pt").arg(qint64(std::trunc(points))));
  // Selection is decided by id alone; an id that no card has leaves all cards unselected.
  for (ThemeCard* card : std::as_const(cards_)) card->setSelected(card->theme().id == settings_.editorThemeID());
  sample_->setLook(settings_.editorTheme(), editorFont(settings_));
  const std::pair<QCheckBox*, bool> toggles[] = {
      {animatedCaret_, settings_.animatedCaret()}, {roundedSelection_, settings_.roundedSelection()},
      {lineNumbers_, settings_.showLineNumbers()}, {wordCount_, settings_.showWordCount()},
      {spellChecking_, settings_.spellChecking()}, {vim_, settings_.vimMode()}};
  for (auto [toggle, on] : toggles) {
    const QSignalBlocker block(toggle);
    toggle->setChecked(on);
  }
  autoClose_->setCurrentIndex(autoClose_->findData(int(settings_.bracketMatchingMode())));
  sound_->setCurrentIndex(sound_->findData(int(settings_.typingSoundTheme())));
  // Rounds to the nearest step instead of cutting off: a stored 0.3337 gives 333.7 and so step
  // 334.
  volume_->setValue(int(std::lround(settings_.typingSoundVolume() * volumeSteps)));
  // Disabling the row also disables the label and slider in it, while the slider keeps its value.
  volumeRow_->setEnabled(settings_.typingSoundTheme() != TypingSoundPlayer::Theme::off);
}

// The event is only observed: the base class decides the result. By the time a resize arrives, the
// grid widget already reports its new width.
bool LookSettingsView::eventFilter(QObject* watched, QEvent* event) {
  if (watched == cardGrid_ && event->type() == QEvent::Resize) layOutCards();
  return SettingsForm::eventFilter(watched, event);
}

void LookSettingsView::layOutCards() {
  // As many columns of at least the card's width as fit; the cards share what is left.
  const int width = std::max(cardGrid_->width(), ThemeCard::minimumWidth);
  // n columns need n card widths plus n - 1 gaps, so one gap is added to both sides of the
  // division. With a minimum of 150, for example, a width of 482 gives 498 / 166 = 3 columns, and
  // 481 gives 2. max() keeps at least one column, so the divisions below are valid.
  const int columns = std::max(1, (width + kCardSpacing) / (ThemeCard::minimumWidth + kCardSpacing));
  // Most resizes leave the count alone and need no new layout, as the stretches already share the
  // width. cardColumns_ starts at 0, so the first call does not stop here.
  if (columns == cardColumns_) return;
  cardColumns_ = columns;
  auto* grid = static_cast<QGridLayout*>(cardGrid_->layout());
  // removeWidget() takes a card out of the layout only; it keeps its parent and is added again
  // below.
  for (ThemeCard* card : std::as_const(cards_)) grid->removeWidget(card);
  // Fills row by row: with 3 columns, card 5 lands in row 1, column 2.
  for (int i = 0; i < cards_.size(); ++i) grid->addWidget(cards_[i], i / columns, i % columns);
  // QGridLayout does not shrink its column count. Going from 4 columns to 3, the fourth remains,
  // and its stretch must go back to 0 or it would keep taking a share of the width.
  for (int c = 0; c < grid->columnCount(); ++c) grid->setColumnStretch(c, c < columns ? 1 : 0);
}
