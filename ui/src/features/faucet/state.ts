import { featureState } from '../../shell/featureState';

export const faucet = featureState({
  claimed: false,
  dripInFlight: false,
  email: '',
  orderId: '',
  claimInFlight: false,
});
