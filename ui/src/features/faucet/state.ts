import { featureStore } from '../../shell/featureStore';

export const faucet = featureStore({
  claimed: false,
  dripInFlight: false,
  email: '',
  orderId: '',
  claimInFlight: false,
});
