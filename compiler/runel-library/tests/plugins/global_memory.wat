;; Exports a global under the memory's name.
(module
  (memory 1)
  (global (export "memory") i32 (i32.const 0)))
