// The "bridge" tab. Its screen is not built yet: the content area stays empty.
export function BridgeScreen() {
  return <section data-tab="bridge" />;
}
