// Which of the hand-tuned processor paths the engine takes: the portable one, SSE2 or AVX2 (the
// line-end scanner, the literal searcher, the digit reader and the number formatters choose by
// it). Chosen once per process: the best the processor has, or the one the environment variable
// QUILLMERE_SIMD names ("scalar", "sse2" or "avx2") when the processor has that one, so that every
// path can be run, and tested, on one machine.
#pragma once

#include <string>

namespace qm {

enum class SimdPath : unsigned char { Scalar, Sse2, Avx2 };

// The path in use; the environment is read at the first call.
SimdPath ActiveSimdPath();

// "scalar", "sse2" or "avx2".
const char* SimdPathName(SimdPath path);

// Why the path in use is not the one QUILLMERE_SIMD asked for, as one line; empty when nothing
// was asked for or it was granted.
const std::string& SimdPathNote();

} // namespace qm
