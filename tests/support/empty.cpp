// Keeps the peers library non-empty before any peer exists.
