// The "faucet" tab. Its screen is not built yet: the content area stays empty.
export function FaucetScreen() {
  return <section data-tab="faucet" />;
}
