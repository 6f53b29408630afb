// The "dashboard" tab. Its screen is not built yet: the content area stays empty.
export function DashboardScreen() {
  return <section data-tab="dashboard" />;
}
