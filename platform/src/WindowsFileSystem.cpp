// Filled in with the host file system.
