#pragma once
// Memory of the COM task allocator: the one allocator behind the library's own
// strings and lists. A refused allocation is the standard allocation failure.
#include <cstddef>
#include <new>

namespace kx::orka {

// The allocation failure as the library reports it: "bad allocation".
class BadAllocation : public std::bad_alloc {
public:
    const char* what() const noexcept override { return "bad allocation"; }
};

void* TaskAlloc(std::size_t bytes);                         // throws BadAllocation
void* TaskRealloc(void* block, std::size_t bytes) noexcept; // null on failure, block kept
void TaskFree(void* block) noexcept;

// Owns one task-allocator block and frees it exactly once.
template <class T>
class TaskBlock {
public:
    TaskBlock() = default;
    explicit TaskBlock(std::size_t bytes) : block(static_cast<T*>(TaskAlloc(bytes))) {}
    TaskBlock(const TaskBlock&) = delete;
    TaskBlock& operator=(const TaskBlock&) = delete;
    TaskBlock(TaskBlock&& other) noexcept : block(other.Release()) {}
    TaskBlock& operator=(TaskBlock&& other) noexcept
    {
        if (this != &other) {
            TaskFree(block);
            block = other.Release();
        }
        return *this;
    }
    ~TaskBlock() { TaskFree(block); }

    T* Get() const noexcept { return block; }
    T* Release() noexcept
    {
        T* taken = block;
        block = nullptr;
        return taken;
    }

private:
    T* block = nullptr;
};

} // namespace kx::orka
