// The bridge form: kept across tab changes until the window closes.
import { createStore } from '../../shell/createStore';

export type Direction = 'l1-to-bsc' | 'bsc-to-l1';

export const bridge = createStore({ direction: 'l1-to-bsc' as Direction, amount: '' });
