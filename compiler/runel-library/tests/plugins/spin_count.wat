;; A loop of 14 instructions per turn, run as often as the argument's length says times 1,000.
(module
  (memory (export "memory") 1)
  (func (export "count") (param $len i32) (result i32)
    (local $i i32) (local $acc i32)
    (local.set $i (i32.mul (local.get $len) (i32.const 1000)))
    (block $done
      (loop $again
        (br_if $done (i32.eqz (local.get $i)))
        (local.set $acc (i32.add (local.get $acc) (i32.xor (local.get $i) (i32.const 3))))
        (local.set $i (i32.sub (local.get $i) (i32.const 1)))
        (br $again)))
    (i32.const 0))
)
