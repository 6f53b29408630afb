// Work that onboarding and the Sync button start without waiting: the data refresh and the
// faucet's claim-status read. The faucet module installs its function here when it is built;
// until then nothing runs for it.
import { dataRefresh } from './dataRefresh';

export const followUps = {
  dataRefresh: (address: string): void => void dataRefresh(address),
  faucetClaimStatus: (_address: string): void => {},
};
