// The application shell's sources land here.
