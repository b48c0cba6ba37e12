// jemalloc's settings for a one-shot compile, read when the first allocation starts it up.
//
// Freed pages go back to the system after 10 ms, by jemalloc's own thread rather than inside the
// frees, and with no second "muzzy" stage: the layout frees an iteration's records beside the
// next one, and the export frees the caches while it grows. Two arenas and thread caches for
// blocks up to 4 KiB only keep fewer partly used pages per thread. Measured on 15 cores against
// decay 0 (the lowest peaks, but 20% slower at 1,000 sections) and against four arenas or the
// default thread cache (3-9 MB higher at 110 and 1,000 sections, in about the same time).
// Blocks of 1 MiB and more (the export's arrays, the deflate buffers, vectors as they grow) come
// from jemalloc's arena for oversize requests, which gives freed pages back at once: in the two
// arenas they waited for the decay or left holes beside the layout's records (about 9 MB lower at
// 1,000 sections). From 256 KiB on it was 2 MB lower still but 7% slower: mapped and faulted anew.
extern "C" {
// Named and typed as jemalloc declares it; the executable's definition takes the place of the
// library's empty one.
extern const char* malloc_conf;  // NOLINT: jemalloc's name
const char* malloc_conf = "background_thread:true,dirty_decay_ms:10,muzzy_decay_ms:0,narenas:2,oversize_threshold:1048576,tcache_max:4096";
}
