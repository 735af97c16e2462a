// The generator of the tests' random cases: seeded, and the same on every machine and standard
// library (it is SplitMix64), so a failing case comes back from its seed.
#pragma once

#include <cstdint>

namespace qm::test {

class TestRandom {
public:
    explicit TestRandom(std::uint64_t seed) : m_state(seed) {}

    // 64 random bits.
    std::uint64_t operator()()
    {
        std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }

private:
    std::uint64_t m_state;
};

} // namespace qm::test
