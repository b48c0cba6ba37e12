;; Functions exported as b, a, c; the memory and a global are no functions.
(module
  (memory (export "memory") 1)
  (global (export "g") i32 (i32.const 0))
  (func (export "b") (result i32) (i32.const 0))
  (func (export "a") (result i32) (i32.const 0))
  (func (export "c") (result i32) (i32.const 0))
)
