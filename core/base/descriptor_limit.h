#pragma once

namespace klv {

/// Raises this process's soft limit on open descriptors to its hard one. The soft limit that it had stays for
/// the programs that it starts, which may use `select` and fail beyond 1,024 descriptors.
void lift_descriptor_limit();

/// Gives the calling process the soft limit from before `lift_descriptor_limit`. It calls nothing but
/// `setrlimit`, so that a child may call it between `fork` and `exec`.
void restore_descriptor_limit();

}  // namespace klv
