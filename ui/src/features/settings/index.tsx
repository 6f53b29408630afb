// The "settings" tab. Its screen is not built yet: the content area stays empty.
export function SettingsScreen() {
  return <section data-tab="settings" />;
}
