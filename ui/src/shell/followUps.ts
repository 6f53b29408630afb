// Work that onboarding and the Sync button start without waiting: the data refresh of the
// dashboard and the faucet's claim-status read. Their modules install the real functions here
// when they are built; until then nothing runs.
export const followUps = {
  dataRefresh: (_address: string): void => {},
  faucetClaimStatus: (_address: string): void => {},
};
