// The "governance" tab. Its screen is not built yet: the content area stays empty.
export function GovernanceScreen() {
  return <section data-tab="governance" />;
}
