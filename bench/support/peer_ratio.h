// Pairs a benchmark of ours with a peer's benchmark of the same work. After
// the run, the benchmarks' main prints how many times faster ours is (the
// peer's CPU time per iteration divided by ours; CPU time, so that other load
// on a shared machine weighs less) for every pair whose two benchmarks ran; a
// pair whose peer is left out of this build, or filtered out, prints nothing.
//
// Two ways to pair: name the runs "<work>/ours" and "<work>/<peer>" (paired
// by name, nothing to register), or register names that don't follow that.
#pragma once

namespace pdfcodecs::bench {

// Register at static initialisation, e.g.
//   const bool kRatios = (CompareWithPeer("BM_Ours/0", "BM_Peer/0"), true);
// Names are the run names Google Benchmark prints (with arguments).
bool CompareWithPeer(const char* ours, const char* peer);

}  // namespace pdfcodecs::bench
