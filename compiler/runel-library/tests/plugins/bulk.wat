;; Bulk memory and table operations, each run a number of times over a length: the two arguments
;; are those numbers, four little-endian bytes each. Memory is one page and the table 16 entries,
;; so any length past those traps once it is allowed to run.
(module
  (import "runel_env" "wasm_minimal_protocol_write_args_to_buffer" (func $write (param i32)))
  (memory (export "memory") 1)
  (table $t 16 funcref)
  (data $bytes "0123456789abcdef")
  (elem $refs func $none $none $none $none $none $none $none $none
                   $none $none $none $none $none $none $none $none)
  (func $none)

  ;; 0 memory.fill, 1 memory.copy, 2 memory.init, 3 table.fill, 4 table.copy, 5 table.init.
  (func $run (param $op i32) (result i32)
    (local $times i32) (local $len i32)
    (call $write (i32.const 0))
    (local.set $times (i32.load (i32.const 0)))
    (local.set $len (i32.load (i32.const 4)))
    (block $done
      (loop $again
        (br_if $done (i32.eqz (local.get $times)))
        (if (i32.eq (local.get $op) (i32.const 0))
          (then (memory.fill (i32.const 0) (i32.const 0) (local.get $len))))
        (if (i32.eq (local.get $op) (i32.const 1))
          (then (memory.copy (i32.const 0) (i32.const 0) (local.get $len))))
        (if (i32.eq (local.get $op) (i32.const 2))
          (then (memory.init $bytes (i32.const 0) (i32.const 0) (local.get $len))))
        (if (i32.eq (local.get $op) (i32.const 3))
          (then (table.fill $t (i32.const 0) (ref.null func) (local.get $len))))
        (if (i32.eq (local.get $op) (i32.const 4))
          (then (table.copy $t $t (i32.const 0) (i32.const 0) (local.get $len))))
        (if (i32.eq (local.get $op) (i32.const 5))
          (then (table.init $t $refs (i32.const 0) (i32.const 0) (local.get $len))))
        (local.set $times (i32.sub (local.get $times) (i32.const 1)))
        (br $again)))
    (i32.const 0))

  (func (export "fill") (param i32 i32) (result i32) (call $run (i32.const 0)))
  (func (export "copy") (param i32 i32) (result i32) (call $run (i32.const 1)))
  (func (export "init") (param i32 i32) (result i32) (call $run (i32.const 2)))
  (func (export "table_fill") (param i32 i32) (result i32) (call $run (i32.const 3)))
  (func (export "table_copy") (param i32 i32) (result i32) (call $run (i32.const 4)))
  (func (export "table_init") (param i32 i32) (result i32) (call $run (i32.const 5)))
)
