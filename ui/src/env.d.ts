/// <reference types="vite/client" />

interface TalvexProfile {
  version: string;
  chain: { rpcEndpoints: string[]; bscRpc: string; chainId: number; bscChainId: number };
  contracts: Record<string, string>;
  services: { faucet: string; claims: string };
  update: { endpoints: string[]; platform: string };
}

declare const __TALVEX_PROFILE__: TalvexProfile;

interface Window {
  webkit?: { messageHandlers?: { talvex?: { postMessage(message: unknown): Promise<unknown> } } };
}
