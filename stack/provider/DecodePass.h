// The start of a decode pass: what protocol definitions keep per process while a pass runs (the
// requests that HTTP/1.x answers pair with) belongs to that pass and must not reach into the
// next. The definitions register what forgets it; whoever starts decoding afresh (a capture
// import's trace, a top-level run) calls ZuStartDecodePass.
#pragma once

using ZuDecodePassStartFn = void (*)();

// Adds a function that ZuStartDecodePass calls (each function once, however often it is added).
void ZuAddDecodePassStartHandler(ZuDecodePassStartFn fn);
// Calls every added function, in the order they were added.
void ZuStartDecodePass();
