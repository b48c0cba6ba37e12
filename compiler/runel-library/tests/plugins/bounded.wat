;; Maxima above the limits are lowered: growing past them answers -1. The memory asks for one page
;; past its cap.
(module
  (memory (export "memory") 1)
  (table $t 1 funcref)
  (func (export "grow_table") (result i32)
    (if (i32.eq (table.grow $t (ref.null func) (i32.const 0x7ffffff0)) (i32.const -1))
      (then (return (i32.const 0))))
    (i32.const 2))
  (func (export "grow_memory") (result i32)
    (if (i32.eq (memory.grow (i32.const 4096)) (i32.const -1))
      (then (return (i32.const 0))))
    (i32.const 2))
)
