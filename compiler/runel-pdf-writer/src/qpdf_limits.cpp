/*
 * Checks objects and content streams against three fixed limits and reports the first breach met,
 * or nothing. Objects are walked with an explicit stack, so deep nesting costs no recursion;
 * content is read token by token with a stack of array counts. A value equal to its limit passes.
 */
#include "qpdf_limits.h"

#include <qpdf/BufferInputSource.hh>
#include <qpdf/QPDFTokenizer.hh>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

namespace runel::pdf_writer::serial {

namespace {

constexpr size_t kMaxArray = 8191;
constexpr size_t kMaxDictionary = 4095;
constexpr double kMaxReal = 32767;

}  // namespace

std::optional<Output::Limit> object_limit(QOH root) {
  std::vector<QOH> stack{std::move(root)};
  while (!stack.empty()) {
    QOH object = std::move(stack.back());
    // Children are pushed in order and taken from the back, so a later child's breach is reported
    // before an earlier one's.
    stack.pop_back();
    if (object.isReal() && std::fabs(object.getNumericValue()) > kMaxReal) return Output::Limit::Number;
    if (object.isArray()) {
      if (static_cast<size_t>(object.getArrayNItems()) > kMaxArray) return Output::Limit::Array;
      // Indirect children are skipped, which keeps reference cycles from looping; the caller
      // passes every object of the file as a root.
      for (const QOH& item : object.aitems())
        if (!item.isIndirect()) stack.push_back(item);
    } else if (object.isDictionary() || object.isStream()) {
      QOH dict = object.isStream() ? object.getDict() : object;
      if (dict.getKeys().size() > kMaxDictionary) return Output::Limit::Dictionary;
      for (const auto& [key, value] : dict.ditems())
        if (!value.isIndirect()) stack.push_back(value);
    }
  }
  return std::nullopt;
}

std::optional<Output::Limit> content_limit(const std::string& content) {
  auto input = std::make_shared<BufferInputSource>("content", content);
  QPDFTokenizer tokenizer;
  tokenizer.allowEOF();
  // The entries of each open array.
  std::vector<size_t> arrays;
  for (;;) {
    QPDFTokenizer::Token token = tokenizer.readToken(input, "content", true);
    auto type = token.getType();
    if (type == QPDFTokenizer::tt_eof || type == QPDFTokenizer::tt_bad) break;
    if (type == QPDFTokenizer::tt_array_close) {
      if (!arrays.empty()) arrays.pop_back();
      continue;
    }
    // Counted before the push below, so a nested array is one entry of its parent: [1 [2 3] 4]
    // gives 3 outside and 2 inside.
    if (!arrays.empty() && ++arrays.back() > kMaxArray) return Output::Limit::Array;
    if (type == QPDFTokenizer::tt_array_open) arrays.push_back(0);
    if (type == QPDFTokenizer::tt_real && std::fabs(std::atof(token.getValue().c_str())) > kMaxReal)
      return Output::Limit::Number;
  }
  return std::nullopt;
}

}  // namespace runel::pdf_writer::serial
