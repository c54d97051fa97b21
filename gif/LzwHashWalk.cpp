// The hash walk: the dictionary walk for 8-bit rasters of many distinct values.

#include "LzwDictionaryWalk.h"
#include "WorkArea.h"

#include <algorithm>
#include <vector>

namespace vizode::gif {

namespace {

// The hash walk's table holds in each slot a string's tag, 0 when empty, with the
// strings' keys kept apart by tag. Where the first slot of key holds another string
// (rare: the table stays at most an eighth full), the probe goes on to key's own slot
// or an empty one. The walk tests for that case with one branch on a value that is
// almost always 0; whether the slot is empty goes either way at random and must not
// be branched on.
[[gnu::always_inline]] inline void probePastOtherStrings(const uint16_t* slots, const uint32_t* keyOf,
                                                         uint32_t slotMask, uint32_t key, uint32_t& slot,
                                                         uint32_t& found)
{
    do {
        slot = (slot + 1) & slotMask;
        found = slots[slot];
    } while (found != 0 && keyOf[found] != key);
}

// For photographs and noisy pictures, where runs are short and the run walk's chains
// do not pay. Every pixel is one lookup in a small open-addressing hash, and the step
// is written without a branch on whether the lookup found the string: such a branch
// goes either way at random in a noisy picture, and its mispredictions would cost
// more than the lookups themselves.
//
// The walk carries the string in progress as a tag: 0 for a one-pixel string (its
// pixel is the previous pixel), otherwise its code scrambled by a bijection of the
// 12-bit codes that never gives 0 to an assignable code. A slot holds the tag of the
// string it stands for (0 when empty), and the string's key (scrambled prefix code,
// pixel) is kept apart, by tag. So the tag of the longer string is the slot itself,
// and an empty slot leaves exactly the tag 0 of the one-pixel string that a miss
// starts: the next lookup address follows from the loaded slot by an XOR with values
// known in advance, and the key is read only to check that the slot is the string's
// (which it almost always is). The slots take 2 bytes each, so that twice as many fit
// in the room of slots with the key inside. The slot of a key mixes the tag with
// random spreads of the pixel and of the string's last pixel (fixed by the string, so
// the same key always starts its probe at the same slot).
//
// Only the dictionary's contents decide what is written, never where an entry sits,
// so the codes are exactly those of the plain walk.
class LzwHashWalk final : public LzwDictionaryWalk {
public:
    LzwHashWalk(LzwCodePacker& packer, WorkArea* area)
        : m_packer(packer), m_slots(SlotCount, 0, WorkAllocator<uint16_t>(area)),
          m_keyOf(CodeMask + 1, 0, WorkAllocator<uint32_t>(area)), m_codes(ChunkPixels, 0, WorkAllocator<uint16_t>(area))
    {
        // A fixed pseudo-random sequence: the spreads only place entries.
        uint32_t state = 0x2545F491u;
        auto nextSpread = [&state] {
            state = state * 1664525u + 1013904223u;
            return (state >> 8) & SlotMask;
        };
        for (uint32_t value = 0; value < 256; ++value) {
            m_pixelSpread[value] = nextSpread();
            m_lastPixelSpread[value] = nextSpread();
            m_scrambledPixel[value] = scramble(value);
        }
    }

    void encodeRow(const uint8_t* row, std::size_t width) override
    {
        const uint8_t* pixel = row;
        const uint8_t* const rowEnd = row + width;
        if (!m_hasPending) {
            if (pixel == rowEnd)
                return;
            startString(*pixel++);
        }
        while (pixel != rowEnd) {
            const std::size_t left = static_cast<std::size_t>(rowEnd - pixel);
            const uint32_t limit = m_packer.assignLimit();
            uint32_t lastCode = m_packer.lastCode();
            pixel = walk(pixel, left > ChunkPixels ? pixel + ChunkPixels : rowEnd, lastCode, limit);
            // The codes collected were all written at the width before this step.
            m_packer.PutCodes(m_codes.data(), m_codeCount);
            m_codeCount = 0;
            if (m_packer.assignedUpTo(lastCode, m_previous)) {
                // Table full: no string is in progress any more, the next pixel
                // starts one.
                std::fill(m_slots.begin(), m_slots.end(), 0);
                if (pixel == rowEnd) {
                    m_hasPending = false;
                    return;
                }
                startString(*pixel++);
            }
        }
    }

    void finish() override
    {
        const uint32_t identity = m_tag != 0 ? m_tag : m_scrambledPixel[m_previous];
        m_packer.endData(m_hasPending, unscramble(identity));
    }

private:
    // The walk over pixel..stop, one lookup per pixel, collecting the codes written in
    // m_codes and counting the codes assigned in lastCode. Stops early right after an
    // assignment that reaches limit, so that the codes so far are packed at the width
    // they were written with. Returns the first pixel not walked.
    const uint8_t* walk(const uint8_t* pixel, const uint8_t* stop, uint32_t& lastCodeInOut, uint32_t limit)
    {
        uint16_t* const slots = m_slots.data();
        uint32_t* const keyOf = m_keyOf.data();
        uint16_t* written = m_codes.data();
        uint32_t tag = m_tag;
        uint32_t previous = m_previous;
        uint32_t lastCode = lastCodeInOut;
        while (pixel != stop) {
            const uint32_t value = *pixel++;
            // The string's identity: its scrambled code, which for a one-pixel
            // string is that of its pixel.
            const uint32_t identity = tag | (m_scrambledPixel[previous] & (0u - static_cast<uint32_t>(tag == 0)));
            const uint32_t key = (identity << 8) | value;
            uint32_t slot = tag ^ m_pixelSpread[value] ^ m_lastPixelSpread[previous];
            uint32_t stored = slots[slot];
            if ((keyOf[stored] ^ key) & (0u - static_cast<uint32_t>(stored != 0))) [[unlikely]]
                probePastOtherStrings(slots, keyOf, SlotMask, key, slot, stored);
            // All ones when the string followed by this pixel is new: then the
            // string's code is written, the longer string gets the next code, and the
            // pixel starts the next string (tag 0). When it is known, the slot is
            // stored back unchanged, the key goes to the unused place of tag 0, and
            // the code stored is not counted.
            const uint32_t missMask = 0u - static_cast<uint32_t>(stored == 0);
            const uint32_t added = scramble(lastCode + 1) & missMask;
            slots[slot] = static_cast<uint16_t>(stored | added);
            keyOf[added] = key;
            lastCode -= missMask;
            *written = static_cast<uint16_t>(unscramble(identity));
            written += missMask & 1;
            tag = stored;
            previous = value;
            if (lastCode >= limit) [[unlikely]]
                break;
        }
        m_tag = tag;
        m_previous = previous;
        lastCodeInOut = lastCode;
        m_codeCount = static_cast<std::size_t>(written - m_codes.data());
        return pixel;
    }

    void startString(uint8_t pixel)
    {
        m_tag = 0;
        m_previous = pixel;
        m_hasPending = true;
    }

    // 32768 slots for at most 4094 - 257 entries: at most an eighth full, so that a
    // probe past the first slot (a mispredicted branch) stays rare.
    static constexpr uint32_t SlotCount = 32768;
    static constexpr uint32_t SlotMask = SlotCount - 1;
    static constexpr int CodeBits = 12;
    static constexpr uint32_t CodeMask = (1u << CodeBits) - 1;
    // code -> (code + 1) * Multiplier mod 4096 is a bijection (the multiplier is odd);
    // only code 4095, never assigned, goes to 0.
    static constexpr uint32_t Multiplier = 0x9E5;
    static constexpr uint32_t InverseMultiplier = [] {
        uint32_t inverse = 1;
        for (int i = 0; i < 11; ++i) // Newton steps: each doubles the correct low bits
            inverse *= 2 - Multiplier * inverse;
        return inverse & CodeMask;
    }();
    static_assert(((Multiplier * InverseMultiplier) & CodeMask) == 1);

    // Pixels walked before the codes collected are packed: each writes at most one.
    static constexpr std::size_t ChunkPixels = 4096;

    static uint32_t scramble(uint32_t code) { return ((code + 1) * Multiplier) & CodeMask; }
    static uint32_t unscramble(uint32_t tag) { return (tag * InverseMultiplier - 1) & CodeMask; }

    LzwCodePacker& m_packer;
    WorkVector<uint16_t> m_slots;
    WorkVector<uint32_t> m_keyOf; // by tag; the key of the string of each tag in use
    WorkVector<uint16_t> m_codes;
    std::size_t m_codeCount = 0;
    std::array<uint32_t, 256> m_pixelSpread{};
    std::array<uint32_t, 256> m_lastPixelSpread{};
    std::array<uint32_t, 256> m_scrambledPixel{};

    bool m_hasPending = false;
    uint32_t m_tag = 0;
    uint32_t m_previous = 0;
};

} // namespace

std::unique_ptr<LzwDictionaryWalk> makeLzwHashWalk(LzwCodePacker& packer, WorkArea* area)
{
    return std::make_unique<LzwHashWalk>(packer, area);
}

} // namespace vizode::gif
