// History, service and policy dialogs (placeholder until the dialogs module lands).
// main.js calls initDialogs() once bound, checkUpdate(true) once 4 s after start (the silent
// check) and showChangelog() on a click on the version tag; the two are looked up by name.
export function initDialogs() {}
