// The work stack of the value walkers (hashing and debug text): tasks over one value or the rest
// of a sequence, so that values nested to any depth cost heap, not stack. A sequence is one task
// that pushes its remainder before its head, so the stack grows with the depth, not the length.
//
// Tasks borrow what they point at, which must outlive the walk; one walk, one thread.
#pragma once

#include <cstdint>
#include <vector>

namespace runel {

template <class Op>
class WorkStack {
 public:
  struct Task {
    Op op;
    const void* ptr;
    uint64_t count;
  };

  void push(Op op, const void* ptr, uint64_t count = 0) { m_tasks.push_back(Task{op, ptr, count}); }
  // The rest of a sequence after its head, when there is a rest.
  template <class T>
  void push_rest(Op op, const T* head, uint64_t count) {
    if (count > 1) push(op, head + 1, count - 1);
  }

  // Hands every task to `step`, the most recently pushed first, until none is left; a step may
  // push more.
  template <class Step>
  void drain(Step&& step) {
    while (!m_tasks.empty()) {
      Task task = m_tasks.back();
      m_tasks.pop_back();
      step(task);
    }
  }

 private:
  std::vector<Task> m_tasks;
};

}  // namespace runel
