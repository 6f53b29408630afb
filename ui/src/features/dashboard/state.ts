// The transfer form: kept across tab changes until the window closes.
import { createStore } from '../../shell/createStore';

export type TokenType = 'token' | 'native';

export const transferForm = createStore({
  recipient: '',
  tokenType: 'token' as TokenType,
  /** As typed; the field takes numbers only, so text that is not a number arrives empty. */
  amount: '',
  lastConfirmedHash: '',
});
