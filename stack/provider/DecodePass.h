// The start of a decode pass: what protocol definitions keep per process while a pass runs
// belongs to that pass and must not reach into the next. The definitions register what forgets
// it; whoever starts decoding afresh (a capture import's trace, a top-level run) calls
// ZuStartDecodePass. (What a pass keeps with its own reassembly cache, such as the requests that
// HTTP/1.x answers pair with, goes with that cache and is no other pass's: stack/reassembly/
// SegCallbackState.h.)
#pragma once

using ZuDecodePassStartFn = void (*)();

// Adds a function that ZuStartDecodePass calls (each function once, however often it is added).
void ZuAddDecodePassStartHandler(ZuDecodePassStartFn fn);
// Calls every added function, in the order they were added.
void ZuStartDecodePass();
