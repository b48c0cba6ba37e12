// Bytes as a page's text JSON: a model that decodes answers hit tests, carets, words, highlights
// and a copy at fixed points without a crash, and every offset it gives lies within its text.
#include <cstdint>
#include <cstdlib>

#include "core/preview/page_text_model.h"
#include "core/preview/selection_copy.h"
#include "core/preview/text_selection.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::optional<PageTextModel> model =
      decodePageTextModel(QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)));
  if (!model) return 0;
  // Besides ordinary positions, the points cover the origin, a negative coordinate, a fraction and
  // distances far beyond a page.
  const double points[][2] = {{0, 0}, {100, 100}, {-5, 50}, {300, 700}, {1e9, -1e9}, {72.5, 12.25}};
  for (const auto& p : points) {
    if (const std::optional<qsizetype> run = model->runIndex(p[0], p[1]))
      check(*run >= 0 && *run < model->runs.size());
    if (const std::optional<qsizetype> run = nearestRunIndex(model->runs, p[0], p[1])) {
      check(*run >= 0 && *run < model->runs.size());
      const PreviewTextRun& hit = model->runs[*run];
      // The caret is a gap between characters, so it may equal the text's size, which is the place
      // after the last one.
      const qsizetype caret = hit.characterIndex(p[0]);
      check(caret >= 0 && caret <= hit.text.size());
      (void)hit.xOffset(caret);
      const auto [from, to] = wordRange(hit.text, caret);
      check(0 <= from && from <= to && to <= hit.text.size());
    }
    if (const PreviewLink* link = model->link(p[0], p[1])) check(link >= model->links.data());
    TextSelection selection;
    selection.begin(&*model, 0, 2, p[0], p[1]);
    if (selection.anchor) {
      // The coordinates are swapped to move the head away from the anchor: {300, 700} begins there
      // and moves to (700, 300). Points with equal coordinates keep both ends together.
      selection.moveHead(*model, 0, p[1], p[0]);
      // Reading the head here relies on it being set whenever the anchor is.
      for (const PreviewTextPosition* end : {&*selection.anchor, &*selection.head})
        check(end->run < model->runs.size() && end->char_ >= 0 && end->char_ <= model->runs[end->run].text.size());
      (void)selectionRects(*model, 0, selection.start(), selection.end());
    }
    (void)selection.release(0, p[0], p[1]);
  }
  // An empty model has no last run to take the end position from.
  if (!model->runs.isEmpty()) {
    // Selects from the first character to the end of the last run; the callback gives this model
    // for whatever page is asked.
    const QString all = assembleSelectionText({0, 0, 0}, {0, model->runs.size() - 1, model->runs.last().text.size()},
                                              [&](qsizetype) { return &*model; });
    qsizetype units = 0;
    // The extra unit leaves room for one separator per run: runs of 3 and 5 units allow at most
    // 10.
    for (const PreviewTextRun& run : model->runs) units += run.text.size() + 1;
    check(all.size() <= units);
  }
  return 0;
}
