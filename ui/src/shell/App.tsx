import { MainLayout } from './MainLayout';
import { Onboarding } from './Onboarding';
import { useShell } from './store';

export function App() {
  return useShell().unlocked ? <MainLayout /> : <Onboarding />;
}
