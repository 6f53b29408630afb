// The update check and its window are built in their own module; the shell calls these entry points.

/** Started once when the page starts. */
export function startBackgroundUpdateCheck(): void {}

/** The header's "Check Updates" button. */
export function checkForUpdates(): void {}
