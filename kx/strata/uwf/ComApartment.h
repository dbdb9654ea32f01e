#pragma once
// COM for the length of one call on the calling thread.
namespace kx::strata::uwf {

// Joins the multithreaded apartment. A thread that is already in another
// apartment (a host's user-interface thread) is used as it is; COM is
// uninitialised only when this object initialised it.
class ComApartment {
public:
    ComApartment(); // throws UwfFailure when COM refuses the thread
    ~ComApartment();
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;

private:
    bool initialised;
};

} // namespace kx::strata::uwf
