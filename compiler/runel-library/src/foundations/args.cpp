#include "runel/library/foundations/args.h"

#include "runel/library/foundations/array.h"
#include "runel/library/foundations/dict.h"

namespace runel {

std::string Arg::debug() const {
  if (name) return name->str() + ": " + value.v.debug();
  return value.v.debug();
}

void Args::insert(size_t index, Span span, Value value) {
  m_items.insert(index, Arg{std::nullopt, Spanned<Value>(std::move(value), span), m_span});
}

Array Args::to_pos() const {
  Array out;
  for (const Arg& arg : m_items) {
    if (!arg.name) out.push(arg.value.v);
  }
  return out;
}

Dict Args::to_named() const {
  Dict out;
  for (const Arg& arg : m_items) {
    if (arg.name) out.insert(*arg.name, arg.value.v);
  }
  return out;
}

SourceResult<std::vector<Arg>> Args::consume(size_t n) {
  std::vector<Arg> taken;
  size_t i = 0;
  while (taken.size() < n && i < m_items.size()) {
    if (m_items[i].name) {
      i++;
      continue;
    }
    taken.push_back(m_items.remove(i));
  }
  if (taken.size() < n) return Err(Diagnostics{CompilerDiagnostic::error_at_str(m_span, "not enough arguments")});
  return taken;
}

CompilerDiagnostic Args::missing_argument(std::string_view what) const {
  for (const Arg& arg : m_items) {
    if (arg.name && arg.name->view() == what) {
      std::string message = "the argument `" + std::string(what) + "` is positional";
      return CompilerDiagnostic::error_at_str(arg.span, message)
          .and_hint_str("try removing `" + arg.name->str() + ":`");
    }
  }
  return CompilerDiagnostic::error_at_str(m_span, "missing argument: " + std::string(what));
}

SourceResult<void> Args::finish() && {
  if (m_items.empty()) return {};
  const Arg& first = m_items[0];
  CompilerDiagnostic error = first.name
                                 ? CompilerDiagnostic::error_at_str(first.span, "unexpected argument: " + first.name->str())
                                 : CompilerDiagnostic::error_at_str(first.span, "unexpected argument");
  m_items.clear();
  return Err(Diagnostics{std::move(error)});
}

bool operator==(const Args& a, const Args& b) {
  return a.to_pos() == b.to_pos() && a.to_named() == b.to_named();
}

Args operator+(Args a, Args b) {
  auto overridden = [&](const Arg& left) {
    if (!left.name) return false;
    for (const Arg& right : b.m_items) {
      if (right.name && right.name->view() == left.name->view()) return true;
    }
    return false;
  };
  SharedVec<Arg> items;
  items.reserve(a.m_items.size() + b.m_items.size());
  for (const Arg& left : a.m_items) {
    if (!overridden(left)) items.push(left);
  }
  for (const Arg& right : b.m_items) items.push(right);
  return Args(Span::detached(), std::move(items));
}

}  // namespace runel
