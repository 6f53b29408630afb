// The faucet screen's state: the drip's claimed flag, the claim form and the in-flight flags.
import { createStore } from '../../shell/createStore';

export const faucet = createStore({
  claimed: false,
  dripInFlight: false,
  email: '',
  orderId: '',
  claimInFlight: false,
});
