// The "nfts" tab. Its screen is not built yet: the content area stays empty.
export function NftsScreen() {
  return <section data-tab="nfts" />;
}
