#pragma once

// Ties "*.lst" files to this program for the user's desktop: a MIME type of ours, a desktop
// entry that starts the executable with the file's path, and that entry as the type's default
// application. Files already right are left alone. Throws Error("Failed to set data for ''")
// when a write is refused; the files after it are not written.
void RegisterFileType();
