#pragma once

#include <algorithm>
#include <cstddef>
#include <new>

namespace fftconvolver
{
// A zero-initialised array whose start is aligned for SIMD loads. Resizing
// to a different length reallocates; resizing to the same length only clears,
// so a prepared buffer can be reset on the audio thread.
template <typename T>
class Buffer
{
public:
    // 64 bytes: one cache line, which also satisfies the 16 bytes SSE needs.
    static constexpr std::size_t alignment = 64;

    Buffer() = default;
    explicit Buffer (std::size_t initialSize) { resize (initialSize); }
    virtual ~Buffer() { deallocate(); }

    Buffer (const Buffer&) = delete;
    Buffer& operator= (const Buffer&) = delete;

    // Reallocates when the length changes (none for 0); always zero-fills.
    void resize (std::size_t newSize)
    {
        if (newSize != count)
        {
            deallocate();
            if (newSize > 0)
                elements = static_cast<T*> (::operator new (newSize * sizeof (T), std::align_val_t { alignment }));
            count = newSize;
        }
        clear();
    }

    // Zero-fills without allocating.
    void clear() noexcept { std::fill (elements, elements + count, T {}); }

    T* data() noexcept { return elements; }
    const T* data() const noexcept { return elements; }
    std::size_t size() const noexcept { return count; }
    T& operator[] (std::size_t index) noexcept { return elements[index]; }
    const T& operator[] (std::size_t index) const noexcept { return elements[index]; }

private:
    void deallocate() noexcept
    {
        if (elements != nullptr)
            ::operator delete (elements, std::align_val_t { alignment });
        elements = nullptr;
        count = 0;
    }

    T* elements = nullptr;
    std::size_t count = 0;
};
} // namespace fftconvolver
