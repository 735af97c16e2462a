/*
 * Settles on one processor path from what the processor supports and what QUILLMERE_SIMD asks for.
 * ActiveSimdPath and SimdPathNote both read TheChoice, whose first call runs Choose, so the path
 * and the note come from the same decision.
 */
#include "base/simd.h"

#include <cstdlib>
#include <string_view>

namespace qm {

namespace {

SimdPath BestPath()
{
#if defined(__x86_64__) && defined(__GNUC__)
    __builtin_cpu_init(); // may run before the compiler's own start-up code has
    // The AVX2 searcher also needs BMI1, which every processor with AVX2 has.
    if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi"))
        return SimdPath::Avx2;
#endif
#if defined(__SSE2__)
    return SimdPath::Sse2;
#else
    return SimdPath::Scalar;
#endif
}

struct Choice {
    SimdPath path;
    std::string note;
};

Choice Choose()
{
    const SimdPath best = BestPath();
    const char* asked = std::getenv("QUILLMERE_SIMD");
    if (!asked || !*asked || std::string_view(asked) == "auto")
        return {best, {}};
    const std::string_view name(asked);
    for (const SimdPath path : {SimdPath::Scalar, SimdPath::Sse2, SimdPath::Avx2}) {
        if (name != SimdPathName(path))
            continue;
        // Relies on the enumerators standing in rising order: with Sse2 as the best, scalar and
        // sse2 are granted, while avx2 goes on to the note.
        if (path <= best)
            return {path, {}};
        return {best, "QUILLMERE_SIMD=" + std::string(name) + ": this processor has no " + std::string(name)
                          + "; " + SimdPathName(best) + " is used"};
    }
    return {best, "QUILLMERE_SIMD=" + std::string(name) + " is none of scalar, sse2, avx2 (or auto); "
                      + SimdPathName(best) + " is used"};
}

const Choice& TheChoice()
{
    // A local static is initialised once, even when several threads make the first call together;
    // a later change of the environment has no effect.
    static const Choice choice = Choose();
    return choice;
}

} // namespace

SimdPath ActiveSimdPath()
{
    return TheChoice().path;
}

const char* SimdPathName(SimdPath path)
{
    switch (path) {
    case SimdPath::Scalar:
        return "scalar";
    case SimdPath::Sse2:
        return "sse2";
    case SimdPath::Avx2:
        return "avx2";
    }
    return "scalar";
}

const std::string& SimdPathNote()
{
    return TheChoice().note;
}

} // namespace qm
