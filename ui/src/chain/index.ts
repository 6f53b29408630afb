// The chain access layer: one function per file, gathered here for the screens.
export { allowanceTopUpThenCall } from './allowanceTopUpThenCall';
export { bscProvider } from './bscProvider';
export { connect } from './connect';
export { contract } from './contract';
export { DERIVATION_PATH, deriveSessionSigner } from './deriveSessionSigner';
export { BSC_ENDPOINT, CONTRACTS, RPC_ENDPOINTS, TOKEN_ABI, type RegistryKey } from './endpoints';
export { failoverRead } from './failoverRead';
export { formatUnits } from './formatUnits';
export { mirrorBalance } from './mirrorBalance';
export { operationSigner } from './operationSigner';
export { parseUnits } from './parseUnits';
export { primaryProvider } from './primaryProvider';
export { sendNative } from './sendNative';
export { viewCall } from './viewCall';
export type { SessionSigner } from './sessionSigner';
export { wait } from './wait';
