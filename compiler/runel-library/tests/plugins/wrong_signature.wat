;; A host function imported with a 64-bit pointer.
(module
  (import "runel_env" "wasm_minimal_protocol_send_result_to_host" (func (param i64 i32)))
  (memory (export "memory") 1))
