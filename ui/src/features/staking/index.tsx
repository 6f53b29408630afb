// The "staking" tab. Its screen is not built yet: the content area stays empty.
export function StakingScreen() {
  return <section data-tab="staking" />;
}
