// The line particles-fps writes to PARTICLES_FRAME_LOG (frame_counter.cpp)
// and program_bench reads: frames, microseconds, pixels put, put requests,
// then the nanoseconds of the main thread in each part of the loop below.
#pragma once

namespace bench {

enum FramePart { COMPUTE, CONVERT, PUT, WAIT, PEEK, FRAME_PARTS };

} // namespace bench
